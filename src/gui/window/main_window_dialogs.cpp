// The window's information dialogs (Help menu) and its requests to the desktop.
#include "window/main_window.h"

#include "dialogs/information_dialogs.h"
#include "records/app_meta.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

void MainWindow::show_about()
{
    QMessageBox::about(this, QCoreApplication::translate("MainWindow", "About"), about_text());
}

void MainWindow::show_release_notes()
{
    exec_text_box(this, QCoreApplication::translate("MainWindow", "Release Notes"), release_notes_text());
}

void MainWindow::show_compliance()
{
    exec_text_box(
        this, QCoreApplication::translate("MainWindow", "Licenses Compliance"), licenses_compliance_text());
}

void MainWindow::show_supported_media_formats()
{
    exec_text_box(this, QCoreApplication::translate("MainWindow", "Supported Media Formats"),
        supported_media_formats_text());
}

void MainWindow::show_exiftool_setup()
{
    show_exiftool_setup_for(current_platform(), exiftool_program_folder());
}

void MainWindow::show_exiftool_setup_for(OsPlatform platform, const QString &program_folder)
{
    const ExifToolSetup setup = exiftool_setup_state(platform, program_folder);
    const DesktopLaunch launch = exiftool_setup_launch(platform, setup, exec_exiftool_setup_box(this, setup));
    // The box has said what it found; a launcher that fails leaves nothing to report.
    if (launch.kind == DesktopLaunch::Kind::OpenFolder)
        open_folder_in_file_manager(launch.folder);
    else if (launch.kind == DesktopLaunch::Kind::StartDetached)
        start_detached_program(launch.program, launch.arguments);
}

bool MainWindow::open_folder_in_file_manager(const QString &folder)
{
    if (open_folder_request)
        return open_folder_request(folder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool MainWindow::start_detached_program(const QString &program, const QStringList &arguments)
{
    if (start_detached_request)
        return start_detached_request(program, arguments);
    QProcess process;
    process.setProgram(program);
#ifdef Q_OS_WIN
    // cmd reads its command line by its own quoting rules, so the arguments go to it as written.
    process.setNativeArguments(arguments.join(QLatin1Char(' ')));
#else
    process.setArguments(arguments);
#endif
    return process.startDetached();
}
