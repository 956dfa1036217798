/*
 * Builds the plain texts of the information dialogs and shows them, and prepares the ExifTool
 * setup in three steps. exiftool_setup_state looks at the disk and fills an ExifToolSetup,
 * exec_exiftool_setup_box shows it and returns the button chosen, and exiftool_setup_launch turns
 * that choice into a DesktopLaunch. The last step only describes what to open or run; it starts
 * nothing, so the caller has to act on the result. The same setup and platform should go through
 * all three steps, since the later ones rely on paths the first one found. Each text is put
 * together anew on each call, so it follows the translation and the files present at that moment.
 */
#include "dialogs/information_dialogs.h"

#include "records/app_meta.h"
#include "selection/file_list_scanner.h"

#include "presentation/ui_style_sheets.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

namespace {

// A QSet has no fixed order, so the entries are sorted to give the same text on each call: a set
// of png, heic and jpg becomes "heic, jpg, png". An empty set gives "(none)" instead of a label
// with nothing after it.
QString sorted_list(const QSet<QString> &extensions)
{
    QStringList list(extensions.begin(), extensions.end());
    if (list.isEmpty())
        return QCoreApplication::translate("InformationDialogs", "(none)");
    std::sort(list.begin(), list.end());
    return list.join(QStringLiteral(", "));
}

QString state_text(bool present)
{
    return present ? QCoreApplication::translate("InformationDialogs", "OK")
                   : QCoreApplication::translate("InformationDialogs", "missing");
}

// True for a file or a folder, which the check for exiftool_files relies on. The second argument
// must be relative: QDir::filePath returns an absolute path unchanged and would ignore the folder.
bool exists(const QString &folder, const QString &relative)
{
    return QFileInfo::exists(QDir(folder).filePath(relative));
}

// The last "ExifTool-*.pkg" by path text in the first folder that holds any.
QString find_installer(const QStringList &folders)
{
    // The order of the folders is their priority: the search ends at the first one with a match,
    // even if a later folder holds a package that sorts higher. No match in any of them gives an
    // empty string, which unix_setup reads as "no installer".
    for (const QString &folder : folders) {
        if (!QFileInfo(folder).isDir())
            continue;
        QStringList paths;
        const QDir dir(folder);
        // Only the name is matched, and only files count, so a folder named like a package is
        // passed over. Hidden files are included.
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

// Fills the program folder, the text and, if the batch file is there, its path. The installer
// fields keep their defaults, as only unix_setup sets them.
ExifToolSetup windows_setup(const QString &folder)
{
    ExifToolSetup setup;
    setup.program_folder = folder;
    const QString script = QStringLiteral("Setup_ExifTool_PATH.bat");
    const bool has_script = exists(folder, script);
    // An empty script_path means "no script": the box then leaves out its button and the launch
    // step does nothing for RunScript. The separators are made native because the path ends up on
    // a cmd command line.
    if (has_script)
        setup.script_path = QDir::toNativeSeparators(QDir(folder).filePath(script));
    setup.text = QStringList{
        QCoreApplication::translate("InformationDialogs","Vellamorine needs ExifTool to read capture time."),
        QString(),
        QCoreApplication::translate("InformationDialogs","Recommended (Windows ZIP release):"),
        QCoreApplication::translate("InformationDialogs","- Put exiftool\\exiftool.exe next to Vellamorine.exe (current: %1)")
            .arg(state_text(exists(folder, QStringLiteral("exiftool/exiftool.exe")))),
        QCoreApplication::translate("InformationDialogs","- Also keep exiftool\\exiftool_files\\ next to it (current: %1)")
            .arg(state_text(exists(folder, QStringLiteral("exiftool/exiftool_files")))),
        QString(),
        QCoreApplication::translate("InformationDialogs","Optional one-click setup (sets EXIFTOOL_PATH + PATH for your Windows user):"),
        QCoreApplication::translate("InformationDialogs","- Setup_ExifTool_PATH.bat (current: %1)")
            .arg(has_script ? QCoreApplication::translate("InformationDialogs", "found") : QCoreApplication::translate("InformationDialogs", "missing")),
    }.join(QLatin1Char('\n'));
    return setup;
}

// Serves macOS and each other platform that is not Windows. The macOS differences are the extra
// installer folders, the bundled copy in the text and the installer button.
ExifToolSetup unix_setup(OsPlatform platform, const QString &folder)
{
    const bool mac = platform == OsPlatform::MacOS;
    const QDir program(folder);
    // Inside an application bundle the program folder is Contents/MacOS.
    const QString resources = QDir::cleanPath(program.filePath(QStringLiteral("../Resources/exiftool")));

    // For a program folder /Applications/Vellamorine.app/Contents/MacOS the three places are its
    // own exiftool subfolder, then /Applications/Vellamorine.app/Contents/Resources/exiftool, then
    // /Applications, the folder that holds the bundle. The last two only make sense for a bundle,
    // so other platforms search the first one alone.
    QStringList installer_folders { program.filePath(QStringLiteral("exiftool")) };
    if (mac) {
        installer_folders.append(resources);
        installer_folders.append(QDir::cleanPath(program.filePath(QStringLiteral("../../.."))));
    }

    ExifToolSetup setup;
    setup.program_folder = folder;
    setup.installer_path = find_installer(installer_folders);
    // Kept apart from installer_path because a package can be found, and is then named in the
    // text, on a platform where no button to open it is wanted.
    setup.offers_installer = mac && !setup.installer_path.isEmpty();
    // Searches the PATH of the running process, so an ExifTool installed outside it is shown as
    // missing.
    const bool system_wide = !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty();

    QStringList lines { QCoreApplication::translate(
                            "InformationDialogs", "Vellamorine needs ExifTool to read capture time."),
        QString() };
    if (mac) {
        // Either place is enough: beside the program or in the bundle's Resources folder.
        const bool bundled = exists(folder, QStringLiteral("exiftool/exiftool"))
            || QFileInfo::exists(QDir(resources).filePath(QStringLiteral("exiftool")));
        lines << QCoreApplication::translate("InformationDialogs", "Recommended (macOS):")
              << QCoreApplication::translate("InformationDialogs",
                     "- Install ExifTool system-wide (Homebrew: brew install exiftool) (current: %1).")
                     .arg(state_text(system_wide))
              << QCoreApplication::translate("InformationDialogs",
                     "- Bundled app build: Vellamorine.app/Contents/Resources/exiftool/exiftool "
                     "(current: %1).")
                     .arg(state_text(bundled));
    } else {
        lines << QCoreApplication::translate("InformationDialogs", "Recommended:")
              << QCoreApplication::translate(
                     "InformationDialogs", "- Install ExifTool system-wide (current: %1).")
                     .arg(state_text(system_wide));
    }
    lines << QCoreApplication::translate("InformationDialogs",
        "- Or set EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH to the ExifTool executable path.");
    if (!setup.installer_path.isEmpty())
        lines << QString() << QCoreApplication::translate("InformationDialogs", "Bundled installer detected:")
              << QStringLiteral("- %1").arg(QFileInfo(setup.installer_path).fileName());
    setup.text = lines.join(QLatin1Char('\n'));
    return setup;
}

} // namespace

// Joins one list entry per line, with empty entries as the blank lines between the blocks. If
// third_party_notices_path gives an empty path, the notices line names the file in the source
// instead of showing a path.
QString about_text()
{
    const QString notices = third_party_notices_path();
    return QStringList {
        QString::fromLatin1(APP_NAME),
        QCoreApplication::translate("InformationDialogs", "Version: %1").arg(QLatin1String(APP_VERSION)),
        QString(),
        QCoreApplication::translate("InformationDialogs",
            "Batch rename photos/videos by capture time, with a preview and undo. When a rename fails, "
            "the files it already renamed get their old names back at once."),
        QString(),
        QCoreApplication::translate("InformationDialogs",
            "License: GNU General Public License, version 3 or later (GPL-3.0-or-later)."),
        QString(),
        QCoreApplication::translate("InformationDialogs", "Third\u2011Party Components:"),
        QCoreApplication::translate("InformationDialogs", "- Qt 6 (The Qt Company), LGPL-3.0"),
        QCoreApplication::translate("InformationDialogs", "- Exiv2 (libexiv2), GPL-2.0-or-later"),
        QCoreApplication::translate("InformationDialogs", "- libheif, LGPL-3.0-or-later"),
        QCoreApplication::translate(
            "InformationDialogs", "- ffmpegthumbnailer with the FFmpeg libraries, GPL-2.0-or-later"),
        QCoreApplication::translate("InformationDialogs", "- zlib, Zlib licence"),
        QCoreApplication::translate("InformationDialogs", "- SQLite, public domain"),
        QCoreApplication::translate("InformationDialogs", "- JSON for Modern C++ (Niels Lohmann), MIT"),
        QCoreApplication::translate(
            "InformationDialogs", "- ExifTool (Phil Harvey), run as a program, Artistic or GPL"),
        notices.isEmpty() ? QCoreApplication::translate(
            "InformationDialogs", "Notices: THIRD_PARTY_NOTICES.txt in the source")
                          : QCoreApplication::translate("InformationDialogs", "Notices: %1").arg(notices),
        QString(),
        QCoreApplication::translate(
            "InformationDialogs", "This software does not collect personal information."),
        QString(),
        QCoreApplication::translate("InformationDialogs",
            "For more information, see Help > Release Notes and Help > Licenses Compliance."),
    }
        .join(QLatin1Char('\n'));
}

QString licenses_compliance_text()
{
    // The pictures' libraries join the list of components, the third paragraph of the text (the
    // catalogues keep its paragraphs); a text of another shape gets them as a paragraph at its end.
    const QString pictures = QCoreApplication::translate("InformationDialogs",
        "- libheif: makes the pictures of HEIC, HEIF and AVIF files, linked dynamically\n"
        "  GNU LGPL version 3 or later. https://github.com/strukturag/libheif\n"
        "- ffmpegthumbnailer (libffmpegthumbnailer) with the FFmpeg libraries: makes a frame of a video "
        "as its picture, linked dynamically\n"
        "  GNU GPL version 2 or later. https://github.com/dirkvdb/ffmpegthumbnailer\n"
        "- zlib: reads and writes the text of thumbnail files, linked dynamically\n"
        "  zlib License. https://zlib.net");
    // Split and joined on the same blank-line separator, so the other paragraphs come back
    // unchanged.
    QStringList paragraphs = compliance_text().split(QStringLiteral("\n\n"));
    // Index 2 is the third paragraph, and it is used only when at least one more follows it. With
    // five paragraphs the libraries go in after a single newline and stay part of the third; with
    // three or fewer they become a new last paragraph. The added text must hold no blank line
    // itself, or it would break into two paragraphs.
    if (paragraphs.size() > 3)
        paragraphs[2] += u'\n' + pictures;
    else
        paragraphs.append(pictures);
    return paragraphs.join(QStringLiteral("\n\n"));
}

// The extension lists come straight from the scanner's sets, so a format added there shows up here
// without a change to this text.
QString supported_media_formats_text()
{
    return QStringList {
        QCoreApplication::translate(
            "InformationDialogs", "Supported media formats are detected by file extension."),
        QString(),
        QCoreApplication::translate("InformationDialogs", "Photos: %1")
            .arg(sorted_list(get_photo_extensions())),
        QCoreApplication::translate("InformationDialogs", "Raw photos among them: %1")
            .arg(sorted_list(get_raw_extensions())),
        QCoreApplication::translate("InformationDialogs", "Videos: %1")
            .arg(sorted_list(get_video_extensions())),
        QString(),
        QCoreApplication::translate("InformationDialogs", "All supported: %1")
            .arg(sorted_list(get_supported_extensions())),
        QString(),
        QCoreApplication::translate("InformationDialogs", "Sidecars, renamed with their media file: %1")
            .arg(sorted_list(get_sidecar_extensions())),
        QString(),
        QCoreApplication::translate("InformationDialogs", "Common sources:"),
        QCoreApplication::translate("InformationDialogs", "- iPhone / iPad (Photos, Live Photos)"),
        QCoreApplication::translate("InformationDialogs", "- Android phones (including Google Pixel)"),
        QCoreApplication::translate("InformationDialogs", "- Digital cameras (Canon / Nikon / Sony / Fuji)"),
        QCoreApplication::translate("InformationDialogs", "- Action/Drone cameras (GoPro / DJI)"),
        QString(),
        QCoreApplication::translate("InformationDialogs", "Notes:"),
        QCoreApplication::translate("InformationDialogs",
            "- A raw file and the JPEG or HEIC of the same shot share one index, as a Live Photo does."),
        QCoreApplication::translate("InformationDialogs",
            "- Some files may still be skipped if capture-time metadata cannot be read."),
        QCoreApplication::translate("InformationDialogs",
            "- Folder-date fallback works only when the folder name starts with YYYYMMDD___."),
    }
        .join(QLatin1Char('\n'));
}

// Needs a QCoreApplication for the real answer. Without one, or when the program's path can't be
// resolved, it falls back to the current directory, so the result then depends on where the
// process was started.
QString exiftool_program_folder()
{
    if (QCoreApplication::instance()) {
        // canonicalPath resolves symbolic links, so a program started through a link still finds
        // the files beside the real executable. It returns an empty string if the file does not
        // exist.
        const QString folder = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
        if (!folder.isEmpty())
            return folder;
    }
    return QDir::currentPath();
}

// The platform is an argument and not a compile-time choice, so either text can be built on any
// system.
ExifToolSetup exiftool_setup_state(OsPlatform platform, const QString &program_folder)
{
    return platform == OsPlatform::Windows ? windows_setup(program_folder)
                                           : unix_setup(platform, program_folder);
}

// Blocks until the box is closed. Closing it without one of the three action buttons gives Close.
ExifToolSetupChoice exec_exiftool_setup_box(QWidget *parent, const ExifToolSetup &setup)
{
    QMessageBox box(QMessageBox::Information,
        QCoreApplication::translate("InformationDialogs", "ExifTool Setup"), setup.text,
        QMessageBox::NoButton, parent);
    // Stay null when their button is not offered; the comparisons after exec depend on that.
    QPushButton *run_script = nullptr;
    QPushButton *open_installer = nullptr;
    if (!setup.script_path.isEmpty())
        run_script = box.addButton(
            QCoreApplication::translate("InformationDialogs", "Run Setup Script"), QMessageBox::AcceptRole);
    if (setup.offers_installer)
        open_installer
            = box.addButton(QCoreApplication::translate("InformationDialogs", "Open Installer (.pkg)"),
                QMessageBox::AcceptRole);
    QPushButton *open_folder = box.addButton(
        QCoreApplication::translate("InformationDialogs", "Open Folder"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Close);
    box.exec();

    const QAbstractButton *clicked = box.clickedButton();
    // The null test matters: if no button was clicked and this one was never added, both pointers
    // are null and would compare equal, reporting a script run nobody asked for.
    if (clicked && clicked == run_script)
        return ExifToolSetupChoice::RunScript;
    if (clicked && clicked == open_installer)
        return ExifToolSetupChoice::OpenInstaller;
    if (clicked && clicked == open_folder)
        return ExifToolSetupChoice::OpenFolder;
    return ExifToolSetupChoice::Close;
}

// A choice that does not fit the platform or the setup returns the DesktopLaunch as it was
// constructed, just as Close does.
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
            // /d skips cmd's AutoRun commands. With /s, cmd strips the first and last quote of the
            // command, so ""C:\My App\Setup_ExifTool_PATH.bat"" leaves the path in one pair of
            // quotes and its space does no harm.
            launch.arguments = { QStringLiteral("/d"), QStringLiteral("/s"), QStringLiteral("/c"),
                QStringLiteral("\"\"%1\"\"").arg(setup.script_path) };
        }
        break;
    case ExifToolSetupChoice::OpenInstaller:
        // No platform test is needed for a setup from exiftool_setup_state: unix_setup turns this
        // flag on only for macOS with a package found, and "open" is the macOS command.
        if (setup.offers_installer) {
            launch.kind = DesktopLaunch::Kind::StartDetached;
            launch.program = QStringLiteral("open");
            launch.arguments = { setup.installer_path };
        }
        break;
    case ExifToolSetupChoice::OpenFolder:
        // Windows gets the folder in its own field and kind; the others get a command with the
        // folder as one separate argument.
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

// Shows a read-only text in a modal dialog and returns when it is closed. An empty rectangle means
// "use the screen": the parent's if it has one, else the primary screen, else an assumed 1024 by
// 600 area.
void exec_text_box(QWidget *parent, const QString &title, const QString &text, QRect available)
{
    if (available.isEmpty()) {
        QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
        available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 600);
    }
    QDialog box(parent);
    box.setObjectName(QStringLiteral("text_box"));
    box.setWindowTitle(title);
    box.setStyleSheet(main_qss() + scrollbar_qss());
    auto *layout = new QVBoxLayout(&box);
    // Created without a parent; adding it to the layout hands it to the dialog, which lives on the
    // stack and deletes its children when the function ends.
    auto *view = new QPlainTextEdit(text);
    view->setObjectName(QStringLiteral("text_box_view"));
    view->setReadOnly(true);
    view->setAccessibleName(title);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(view, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    // As tall as the text wants, but never past the screen (the frame and the title bar need room).
    const QFontMetrics metrics(view->font());
    // Counts newlines, not wrapped lines; text that wraps further is reached by scrolling. Ten
    // newlines give 13 lines, which at a spacing of 16 and a button row of 30 want 13 * 16 + 30 +
    // 60 = 298 pixels.
    const int lines = int(text.count(u'\n')) + 3;
    const int wanted_height = lines * metrics.lineSpacing() + buttons->sizeHint().height() + 60;
    // About 90 average characters wide and at least 560, but the screen limit comes last and wins.
    // With 7-pixel characters that is 630, while a 600-pixel-wide area cuts it to 560.
    const int width = std::min(available.width() - 40, std::max(560, metrics.averageCharWidth() * 90));
    const int height = std::min(available.height() - 80, wanted_height);
    // The 200-pixel minimum is applied after the screen limit, so on a very low area it wins over
    // that limit.
    box.resize(width, std::max(200, height));
    // Must follow the resize, since centring uses the final size.
    box.move(available.center() - QPoint(box.width() / 2, box.height() / 2));
    // Puts the keyboard on OK instead of the text view, so the box can be dismissed with a key
    // press at once.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    box.exec();
}
