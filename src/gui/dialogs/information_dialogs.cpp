#include "dialogs/information_dialogs.h"

#include "records/app_meta.h"
#include "selection/file_list_scanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

namespace {

QString sorted_list(const QSet<QString> &extensions)
{
    QStringList list(extensions.begin(), extensions.end());
    if (list.isEmpty())
        return QStringLiteral("(none)");
    std::sort(list.begin(), list.end());
    return list.join(QStringLiteral(", "));
}

QString state_text(bool present)
{
    return present ? QStringLiteral("OK") : QStringLiteral("missing");
}

bool exists(const QString &folder, const QString &relative)
{
    return QFileInfo::exists(QDir(folder).filePath(relative));
}

// The last "ExifTool-*.pkg" by path text in the first folder that holds any.
QString find_installer(const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (!QFileInfo(folder).isDir())
            continue;
        QStringList paths;
        const QDir dir(folder);
        for (const QString &name :
            dir.entryList({ QStringLiteral("ExifTool-*.pkg") }, QDir::Files | QDir::Hidden))
            paths.append(dir.filePath(name));
        if (paths.isEmpty())
            continue;
        std::sort(paths.begin(), paths.end());
        return paths.last();
    }
    return QString();
}

ExifToolSetup windows_setup(const QString &folder)
{
    ExifToolSetup setup;
    setup.program_folder = folder;
    const QString script = QStringLiteral("Setup_ExifTool_PATH.bat");
    const bool has_script = exists(folder, script);
    if (has_script)
        setup.script_path = QDir::toNativeSeparators(QDir(folder).filePath(script));
    setup.text = QStringList{
        QStringLiteral("Vellamorine needs ExifTool to read capture time."),
        QString(),
        QStringLiteral("Recommended (Windows ZIP release):"),
        QStringLiteral("- Put exiftool\\exiftool.exe next to Vellamorine.exe (current: %1)")
            .arg(state_text(exists(folder, QStringLiteral("exiftool/exiftool.exe")))),
        QStringLiteral("- Also keep exiftool\\exiftool_files\\ next to it (current: %1)")
            .arg(state_text(exists(folder, QStringLiteral("exiftool/exiftool_files")))),
        QString(),
        QStringLiteral("Optional one-click setup (sets EXIFTOOL_PATH + PATH for your Windows user):"),
        QStringLiteral("- Setup_ExifTool_PATH.bat (current: %1)")
            .arg(has_script ? QStringLiteral("found") : QStringLiteral("missing")),
    }.join(QLatin1Char('\n'));
    return setup;
}

ExifToolSetup unix_setup(OsPlatform platform, const QString &folder)
{
    const bool mac = platform == OsPlatform::MacOS;
    const QDir program(folder);
    // Inside an application bundle the program folder is Contents/MacOS.
    const QString resources = QDir::cleanPath(program.filePath(QStringLiteral("../Resources/exiftool")));

    QStringList installer_folders { program.filePath(QStringLiteral("exiftool")) };
    if (mac) {
        installer_folders.append(resources);
        installer_folders.append(QDir::cleanPath(program.filePath(QStringLiteral("../../.."))));
    }

    ExifToolSetup setup;
    setup.program_folder = folder;
    setup.installer_path = find_installer(installer_folders);
    setup.offers_installer = mac && !setup.installer_path.isEmpty();
    const bool system_wide = !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty();

    QStringList lines { QStringLiteral("Vellamorine needs ExifTool to read capture time."), QString() };
    if (mac) {
        const bool bundled = exists(folder, QStringLiteral("exiftool/exiftool"))
            || QFileInfo::exists(QDir(resources).filePath(QStringLiteral("exiftool")));
        lines << QStringLiteral("Recommended (macOS):")
              << QStringLiteral(
                     "- Install ExifTool system-wide (Homebrew: brew install exiftool) (current: %1).")
                     .arg(state_text(system_wide))
              << QStringLiteral("- Bundled app build: Vellamorine.app/Contents/Resources/exiftool/exiftool "
                                "(current: %1).")
                     .arg(state_text(bundled));
    } else {
        lines << QStringLiteral("Recommended:")
              << QStringLiteral("- Install ExifTool system-wide (current: %1).").arg(state_text(system_wide));
    }
    lines << QStringLiteral(
        "- Or set EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH to the ExifTool executable path.");
    if (!setup.installer_path.isEmpty())
        lines << QString() << QStringLiteral("Bundled installer detected:")
              << QStringLiteral("- %1").arg(QFileInfo(setup.installer_path).fileName());
    setup.text = lines.join(QLatin1Char('\n'));
    return setup;
}

} // namespace

QString about_text()
{
    return QStringList {
        QString::fromLatin1(APP_NAME),
        QStringLiteral("Version: %1").arg(QLatin1String(APP_VERSION)),
        QString(),
        QStringLiteral(
            "Batch rename photos/videos by capture time. Supports preview, undo, and best\u2011effort "
            "auto rollback."),
        QString(),
        QStringLiteral("Third\u2011Party Components:"),
        QStringLiteral("- ExifTool (Phil Harvey)"),
        QStringLiteral("- Qt 6 (The Qt Company)"),
        QString(),
        QStringLiteral("This software does not collect personal information."),
        QString(),
        QStringLiteral(
            "For more information, see 'Release Notes' and 'Licenses Compliance' under the Help menu."),
    }
        .join(QLatin1Char('\n'));
}

QString supported_media_formats_text()
{
    return QStringList {
        QStringLiteral("Supported media formats are detected by file extension."),
        QString(),
        QStringLiteral("Photos: %1").arg(sorted_list(get_photo_extensions())),
        QStringLiteral("Raw photos among them: %1").arg(sorted_list(get_raw_extensions())),
        QStringLiteral("Videos: %1").arg(sorted_list(get_video_extensions())),
        QString(),
        QStringLiteral("All supported: %1").arg(sorted_list(get_supported_extensions())),
        QString(),
        QStringLiteral("Sidecars, renamed with their media file: %1").arg(sorted_list(get_sidecar_extensions())),
        QString(),
        QStringLiteral("Common sources:"),
        QStringLiteral("- iPhone / iPad (Photos, Live Photos)"),
        QStringLiteral("- Android phones (including Google Pixel)"),
        QStringLiteral("- Digital cameras (Canon / Nikon / Sony / Fuji)"),
        QStringLiteral("- Action/Drone cameras (GoPro / DJI)"),
        QString(),
        QStringLiteral("Notes:"),
        QStringLiteral("- A raw file and the JPEG or HEIC of the same shot share one index, as a Live Photo does."),
        QStringLiteral("- Some files may still be skipped if capture-time metadata cannot be read."),
        QStringLiteral("- Folder-date fallback works only when the folder name starts with YYYYMMDD___."),
    }
        .join(QLatin1Char('\n'));
}

QString exiftool_program_folder()
{
    if (QCoreApplication::instance()) {
        const QString folder = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
        if (!folder.isEmpty())
            return folder;
    }
    return QDir::currentPath();
}

ExifToolSetup exiftool_setup_state(OsPlatform platform, const QString &program_folder)
{
    return platform == OsPlatform::Windows ? windows_setup(program_folder)
                                           : unix_setup(platform, program_folder);
}

ExifToolSetupChoice exec_exiftool_setup_box(QWidget *parent, const ExifToolSetup &setup)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("ExifTool Setup"), setup.text,
        QMessageBox::NoButton, parent);
    QPushButton *run_script = nullptr;
    QPushButton *open_installer = nullptr;
    if (!setup.script_path.isEmpty())
        run_script = box.addButton(QStringLiteral("Run Setup Script"), QMessageBox::AcceptRole);
    if (setup.offers_installer)
        open_installer = box.addButton(QStringLiteral("Open Installer (.pkg)"), QMessageBox::AcceptRole);
    QPushButton *open_folder = box.addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Close);
    box.exec();

    const QAbstractButton *clicked = box.clickedButton();
    if (clicked && clicked == run_script)
        return ExifToolSetupChoice::RunScript;
    if (clicked && clicked == open_installer)
        return ExifToolSetupChoice::OpenInstaller;
    if (clicked && clicked == open_folder)
        return ExifToolSetupChoice::OpenFolder;
    return ExifToolSetupChoice::Close;
}

DesktopLaunch exiftool_setup_launch(
    OsPlatform platform, const ExifToolSetup &setup, ExifToolSetupChoice choice)
{
    DesktopLaunch launch;
    switch (choice) {
    case ExifToolSetupChoice::RunScript:
        if (platform == OsPlatform::Windows && !setup.script_path.isEmpty()) {
            // Written for cmd as it stands: /s with the path in doubled quotes keeps a folder name
            // holding "&" or "^" from being read as a second command.
            launch.kind = DesktopLaunch::Kind::StartDetached;
            launch.program = QStringLiteral("cmd");
            launch.arguments = { QStringLiteral("/d"), QStringLiteral("/s"), QStringLiteral("/c"),
                QStringLiteral("\"\"%1\"\"").arg(setup.script_path) };
        }
        break;
    case ExifToolSetupChoice::OpenInstaller:
        if (setup.offers_installer) {
            launch.kind = DesktopLaunch::Kind::StartDetached;
            launch.program = QStringLiteral("open");
            launch.arguments = { setup.installer_path };
        }
        break;
    case ExifToolSetupChoice::OpenFolder:
        if (platform == OsPlatform::Windows) {
            launch.kind = DesktopLaunch::Kind::OpenFolder;
            launch.folder = setup.program_folder;
        } else {
            launch.kind = DesktopLaunch::Kind::StartDetached;
            launch.program
                = platform == OsPlatform::MacOS ? QStringLiteral("open") : QStringLiteral("xdg-open");
            launch.arguments = { setup.program_folder };
        }
        break;
    case ExifToolSetupChoice::Close:
        break;
    }
    return launch;
}
