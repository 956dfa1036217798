#include "window/app_startup.h"
#include "window/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    prepare_application_attributes();
    QApplication app(argc, argv);
    apply_application_theme(app);
    apply_application_language(app);

    MainWindow window;
    window.show();
    // vellamorine [PATH...]: start with that folder or those files selected.
    apply_command_line_paths(window, QCoreApplication::arguments().mid(1));
    return app.exec();
}
