#include "app_startup.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    prepare_application_attributes();
    QApplication app(argc, argv);
    apply_application_theme(app);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vellamorine"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
