/*
 * Opens the boxes of the Help menu and the ExifTool setup box and compares their titles, texts and
 * buttons with what is expected. Short texts come in message boxes and long ones in a scrolling
 * dialog, so two helpers watch for them, and both must be set up before the box opens because a
 * modal box holds up the caller. One window serves all tests; its requests to open folders or
 * start programs are recorded instead of carried out. Some tests call the text functions directly,
 * without a box. The setup test replaces PATH for each row, and the end of the run puts it back.
 */
#include "dialogs/information_dialogs.h"
#include "records/app_meta.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "message_box_answerer.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>

#include <memory>

namespace {

// A menu text as read aloud: without its mnemonic and without the "…" of an item that opens a box.
QString spoken(QString text)
{
    // Both sides of a lookup can then be written plainly, so moving a mnemonic to another letter
    // does not break a test.
    text.remove(u'&');
    if (text.endsWith(QStringLiteral("…")))
        text.chop(1);
    return text;
}

// Looks one level deep, from the menu bar to the entries of the named menu, and returns the first
// match. It gives null when the menu or the entry is missing, so the caller has to check before it
// triggers.
QAction *menu_action(QMainWindow &window, const QString &menu_title, const QString &text)
{
    for (QAction *menu_entry : window.menuBar()->actions()) {
        if (spoken(menu_entry->text()) != menu_title || !menu_entry->menu())
            continue;
        for (QAction *action : menu_entry->menu()->actions()) {
            if (spoken(action->text()) == text)
                return action;
        }
    }
    return nullptr;
}

// The long texts of the Help menu open in a box of their own that scrolls: records its title, its
// text and its frame, and closes it with OK.
class TextBoxCatcher final : public QObject
{
public:
    // Has to be created before the action is triggered. The trigger does not return while the box
    // is open, but the box's own event loop still delivers the timer's ticks, and those find and
    // close it.
    TextBoxCatcher()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            // Only a visible dialog named text_box is handled; message boxes are left to
            // MessageBoxAnswerer, so the two helpers can watch at the same time.
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QStringLiteral("text_box") || !box->isVisible())
                return;
            // Without the view the text is recorded as empty, so the test fails on its comparison
            // and the box is still closed.
            auto *view = box->findChild<QPlainTextEdit *>(QStringLiteral("text_box_view"));
            // Recorded before accept(), while the box is on screen and its frame has its real
            // size.
            seen.append({ box->windowTitle(), view ? view->toPlainText() : QString(), box->frameGeometry() });
            box->accept();
        });
        timer.start();
    }
    struct Seen {
        QString title;
        QString text;
        // The outer size with the window's title bar and borders, which is what has to fit on the
        // screen.
        QRect frame;
    };
    QList<Seen> seen;

private:
    // Stops with the catcher, so no tick looks for boxes once the test that made it is over.
    QTimer timer;
};

// Takes a copy, so the caller's list keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Keeps one window for all its tests, with recorded requests that init() empties before each test
// and each data row.
class TestInformationDialogs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> app;
    QStringList opened_folders;
    // One entry per program the window asked to start: the program and its arguments joined by
    // '|'.
    QStringList started;
    // The setup test overwrites PATH for the whole process, so the first value is kept here for
    // the end.
    QByteArray saved_path;

private slots:
    void initTestCase()
    {
        isolate_home();
        saved_path = qgetenv("PATH");
        app = std::make_unique<MainWindow>();
        // Both callbacks report success without doing anything, so no file manager, installer or
        // script runs on the test machine.
        app->open_folder_request = [this](const QString &folder) {
            opened_folders.append(folder);
            return true;
        };
        app->start_detached_request = [this](const QString &program, const QStringList &arguments) {
            started.append((QStringList { program } + arguments).join(QLatin1Char('|')));
            return true;
        };
    }

    void init()
    {
        opened_folders.clear();
        started.clear();
    }

    // The window goes first, then PATH gets back the value it had before the setup rows.
    void cleanupTestCase()
    {
        app.reset();
        qputenv("PATH", saved_path);
    }

    // Each row names a Help entry, the title of its box, the lines it must begin with and its very
    // last line. What lies between is not compared, so those parts can change without touching the
    // rows.
    void help_boxes_data()
    {
        // The one version of the build: the project's version, also in the packages and the CLI.
        const QString version = QStringLiteral(VELLAMORINE_VERSION);
        QVERIFY(!version.isEmpty());
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines"); // the box's first lines, in order
        QTest::addColumn<QString>("last_line");

        // Text is compared character by character: the hyphen in the components heading is the
        // non-breaking U+2011, and an ordinary one would not match.
        QTest::newRow("about")
            << "About"
            << "About"
            << QStringList { "Vellamorine", QStringLiteral("Version: %1").arg(version), "",
                   "Batch rename photos/videos by capture time, with a preview and undo. When a rename "
                   "fails, "
                   "the files it already renamed get their old names back at once.",
                   "", "License: GNU General Public License, version 3 or later (GPL-3.0-or-later).", "",
                   "Third\u2011Party Components:", "- Qt 6 (The Qt Company), LGPL-3.0",
                   "- Exiv2 (libexiv2), GPL-2.0-or-later", "- libheif, LGPL-3.0-or-later",
                   "- ffmpegthumbnailer with the FFmpeg libraries, GPL-2.0-or-later", "- zlib, Zlib licence",
                   "- SQLite, public domain", "- JSON for Modern C++ (Niels Lohmann), MIT",
                   "- ExifTool (Phil Harvey), run as a program, Artistic or GPL" }
            << "For more information, see Help > Release Notes and Help > Licenses Compliance.";
        // The notes tell this program's own history: its version and what it brings.
        QTest::newRow("release notes, version filled in")
            << "Release Notes"
            << "Release Notes"
            << QStringList { QStringLiteral("Release Notes (v%1)").arg(version), "",
                   QStringLiteral("Vellamorine %1 is the first release.").arg(version), "", "What it brings" }
            << "- Offline by design: no media files or metadata are uploaded";
        // The last line is the wording for when no notices file lies beside the program, so these
        // rows rely on notices_file_found_where_it_is() removing the one it creates.
        QTest::newRow("compliance")
            << "Licenses Compliance"
            << "Licenses Compliance"
            << QStringList { "Licenses Compliance", "",
                   "Vellamorine is free software under the GNU General Public License, version 3 or (at your "
                   "option) any later version (GPL-3.0-or-later). It comes with no warranty.",
                   "", "Third\u2011Party Components",
                   "- Qt 6 (The Qt Company): the window and its toolkit, linked dynamically" }
            << "- Each component's licence and where its source is: THIRD_PARTY_NOTICES.txt in the source";
        // The lists depend on each other: the 35 photo and 12 video extensions together make the
        // 47 under "All supported", sorted anew. A new format therefore needs its place in two
        // lists, and a raw photo format in three.
        QTest::newRow("formats")
            << "Supported Media Formats"
            << "Supported Media Formats"
            << QStringList { "Supported media formats are detected by file extension.", "",
                   "Photos: .3fr, .arw, .avif, .bmp, .cr2, .cr3, .crw, .dcr, .dng, .erf, .gif, .heic, .heif, "
                   ".iiq, .jpeg, .jpg, .jxl, .kdc, .mrw, .nef, .nrw, .orf, .pef, .png, .raf, .raw, .rw2, .rwl, "
                   ".sr2, .srf, .srw, .tif, .tiff, .webp, .x3f",
                   "Raw photos among them: .3fr, .arw, .cr2, .cr3, .crw, .dcr, .dng, .erf, .iiq, .kdc, .mrw, "
                   ".nef, .nrw, .orf, .pef, .raf, .raw, .rw2, .rwl, .sr2, .srf, .srw, .x3f",
                   "Videos: .3g2, .3gp, .avi, .m2ts, .m4v, .mkv, .mov, .mp4, .mpeg, .mpg, .mts, .webm", "",
                   "All supported: .3fr, .3g2, .3gp, .arw, .avi, .avif, .bmp, .cr2, .cr3, .crw, .dcr, .dng, "
                   ".erf, .gif, .heic, .heif, .iiq, .jpeg, .jpg, .jxl, .kdc, .m2ts, .m4v, .mkv, .mov, .mp4, "
                   ".mpeg, .mpg, .mrw, .mts, .nef, .nrw, .orf, .pef, .png, .raf, .raw, .rw2, .rwl, .sr2, .srf, "
                   ".srw, .tif, .tiff, .webm, .webp, .x3f",
                   "", "Sidecars, renamed with their media file: .aae, .srt, .thm, .xmp", "", "Common sources:" }
            << "- Folder-date fallback works only when the folder name starts with YYYYMMDD___.";
    }

    // Does not ask which kind of box an entry uses: both helpers watch, and their counts must add
    // up to one.
    void help_boxes()
    {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        QFETCH(QString, last_line);
        QAction *action = menu_action(*app, QStringLiteral("Help"), entry);
        QVERIFY(action);

        MessageBoxAnswerer boxes;
        TextBoxCatcher text_boxes;
        action->trigger();
        QCOMPARE(boxes.seen.size() + text_boxes.seen.size(), 1);
        // The count was checked just above, so when one list is empty the other holds the box and
        // index 0 exists.
        const QString shown_title = boxes.seen.isEmpty() ? text_boxes.seen[0].title : boxes.seen[0].title;
        const QString text = boxes.seen.isEmpty() ? text_boxes.seen[0].text : boxes.seen[0].text;
        QCOMPARE(shown_title, title);
        const QStringList shown = text.split(QLatin1Char('\n'));
        // A text with fewer lines than expected gives a shorter list and fails here instead of
        // reading past its end.
        QCOMPARE(shown.mid(0, lines.size()), lines);
        QCOMPARE(shown.last(), last_line);
        QVERIFY(!text.contains(QStringLiteral("v17")));
        // Both spellings are looked for, because a search for the plain hyphen would miss the
        // non-breaking one.
        QVERIFY(!text.contains(QStringLiteral("best\u2011effort")) && !text.contains(QStringLiteral("best-effort")));
    }

    // Reads the constant and the release notes without opening a box. Neither may begin or end
    // with a newline, which would show as a blank line at the edge of the box.
    void compliance_names_both_licences()
    {
        const QString text = QString::fromUtf8(COMPLIANCE_TEXT);
        QVERIFY(!text.startsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\n')));
        QVERIFY(!release_notes_text().startsWith(QLatin1Char('\n'))
            && !release_notes_text().endsWith(QLatin1Char('\n')));
        // The text is split first, so each entry has to be a complete line with its two leading
        // spaces; a match inside a longer line does not count.
        for (const char *line : { "  (Artistic License or GNU General Public License, at your option).",
                 "  https://exiftool.org/#license",
                 "- Exiv2 (libexiv2): reads the capture time of photos, linked dynamically",
                 "  GNU GPL version 2 or later. https://exiv2.org", "  Public domain. https://sqlite.org",
                 "  MIT License. https://github.com/nlohmann/json", "Data & Privacy",
                 "  Please preview first and consider testing on copies." })
            QVERIFY2(text.split(QLatin1Char('\n')).contains(QString::fromUtf8(line)), line);
    }

    // The libraries the pictures come from are among the components, before the privacy notes.
    void licenses_name_the_picture_libraries()
    {
        const QStringList lines = licenses_compliance_text().split(QLatin1Char('\n'));
        const qsizetype components = lines.indexOf(QStringLiteral("Third\u2011Party Components"));
        const qsizetype privacy = lines.indexOf(QStringLiteral("Data & Privacy"));
        // indexOf() gives -1 for a missing heading, so this also proves that both headings exist
        // before their positions are used as limits.
        QVERIFY(components > 0 && privacy > components);
        for (const char *line :
            { "- libheif: makes the pictures of HEIC, HEIF and AVIF files, linked dynamically",
                "- ffmpegthumbnailer (libffmpegthumbnailer) with the FFmpeg libraries: makes a frame of a "
                "video "
                "as its picture, linked dynamically",
                "- zlib: reads and writes the text of thumbnail files, linked dynamically" }) {
            const qsizetype at = lines.indexOf(QString::fromUtf8(line));
            // A missing line has position -1 and fails the lower limit, so no separate check for
            // its presence is needed.
            QVERIFY2(at > components && at < privacy, line);
        }
        // A blank line has to separate the last component from the privacy heading.
        QCOMPARE(lines.at(privacy - 1), QString());
    }

    // The boxes point to the notices file where it really is: beside the program when it is there.
    void notices_file_found_where_it_is()
    {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/THIRD_PARTY_NOTICES.txt");
        // The test writes and then deletes a file at this path, so it stops here if one is already
        // there.
        QVERIFY(!QFileInfo::exists(beside));
        // The fallback is read before the file exists and the path after it, so the text has to be
        // built anew on each call; a result kept from the first call would fail below.
        QVERIFY(compliance_text().endsWith(QStringLiteral(": THIRD_PARTY_NOTICES.txt in the source")));
        write_file(beside, QByteArrayLiteral("notices"));
        const QString compliance = compliance_text();
        const QString about = about_text();
        // Both texts are taken before the file is removed and checked afterwards, so a failed
        // check does not leave the file behind for other tests.
        QFile::remove(beside);
        // The path is shown in the platform's own form, with backslashes on Windows.
        QVERIFY2(compliance.endsWith(QStringLiteral(": ") + QDir::toNativeSeparators(beside)), qPrintable(compliance));
        QVERIFY2(about.contains(QStringLiteral("Notices: ") + QDir::toNativeSeparators(beside)), qPrintable(about));
    }

    // A text taller than the screen scrolls inside a box that fits it: OK stays in reach.
    void long_text_box_fits_a_small_screen()
    {
        // The screen is handed to the function as a rectangle, so the result does not depend on
        // the display the test runs on.
        const QRect small(0, 0, 1024, 600);
        TextBoxCatcher text_boxes;
        // Sixty extra line breaks make the text far taller than 600 pixels, so the box can fit
        // only by scrolling.
        exec_text_box(app.get(), QStringLiteral("Supported Media Formats"), supported_media_formats_text() + QString(60, u'\n'), small);
        QCOMPARE(text_boxes.seen.size(), 1);
        const QRect frame = text_boxes.seen[0].frame;
        QVERIFY2(frame.height() <= small.height() && frame.width() <= small.width(),
            qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
    }

    // A row describes a platform, the files that exist on it and the button pressed, with the box
    // and the launch that should follow. The platform is a parameter, so the Windows, macOS and
    // Linux cases all run on any machine.
    void exiftool_setup_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("program"); // program folder inside the fixture
        QTest::addColumn<QStringList>("files"); // fixture files; "bin/exiftool" lands on the search path
        QTest::addColumn<QString>("text"); // "{program}" stands for the program folder
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("launch"); // "folder:<path>" or "program|arguments...", "" for none

        const auto win = int(OsPlatform::Windows);
        const auto mac = int(OsPlatform::MacOS);
        const auto other = int(OsPlatform::Other);
        // The three places report the program file, its exiftool_files folder and the setup
        // script, in that order; the script is "found" where the others are "OK".
        const QString windows_text
            = QStringLiteral("Vellamorine needs ExifTool to read capture time.\n\n"
                             "Recommended (Windows ZIP release):\n"
                             "- Put exiftool\\exiftool.exe next to Vellamorine.exe (current: %1)\n"
                             "- Also keep exiftool\\exiftool_files\\ next to it (current: %2)\n\n"
                             "Optional one-click setup (sets EXIFTOOL_PATH + PATH for your Windows user):\n"
                             "- Setup_ExifTool_PATH.bat (current: %3)");
        const QString mac_text = QStringLiteral(
            "Vellamorine needs ExifTool to read capture time.\n\n"
            "Recommended (macOS):\n"
            "- Install ExifTool system-wide (Homebrew: brew install exiftool) (current: %1).\n"
            "- Bundled app build: Vellamorine.app/Contents/Resources/exiftool/exiftool (current: %2).\n"
            "- Or set EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH to the ExifTool executable path.");
        const QString other_text = QStringLiteral(
            "Vellamorine needs ExifTool to read capture time.\n\n"
            "Recommended:\n"
            "- Install ExifTool system-wide (current: %1).\n"
            "- Or set EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH to the ExifTool executable path.");
        const QString installer = QStringLiteral("\n\nBundled installer detected:\n- %1");
        const QStringList close_only { "Open Folder", "Close" };

        // On Windows the folder goes through the window's own folder request, hence "folder:"; the
        // macOS and Linux rows expect a started program, open or xdg-open.
        QTest::newRow("windows, no exiftool folder and no script")
            << win << "app" << QStringList {} << windows_text.arg("missing", "missing", "missing")
            << close_only << "Open Folder"
            << "folder:{program}";
        // The doubled quotes matter: with /s, cmd strips the outermost pair and runs the rest, so
        // the path keeps its own quotes and may contain spaces.
        QTest::newRow("windows, everything in place")
            << win << "app"
            << QStringList { "app/exiftool/exiftool.exe", "app/exiftool/exiftool_files/perl.dll",
                   "app/Setup_ExifTool_PATH.bat" }
            << windows_text.arg("OK", "OK", "found")
            << QStringList { "Run Setup Script", "Open Folder", "Close" } << "Run Setup Script"
            << "cmd|/d|/s|/c|\"\"{program}/Setup_ExifTool_PATH.bat\"\"";
        // The exiftool folder exists but holds neither the program nor exiftool_files, so the
        // folder alone must not count as an installation. Close launches nothing.
        QTest::newRow("windows, folder without its files")
            << win << "app" << QStringList { "app/exiftool/readme.txt" }
            << windows_text.arg("missing", "missing", "missing") << close_only << "Close"
            << "";
        // Two installers lie side by side and only 12.9 is named in the text and opened.
        QTest::newRow("macos, two installers: the newer")
            << mac << "app"
            << QStringList { "app/exiftool/ExifTool-12.1.pkg", "app/exiftool/ExifTool-12.9.pkg" }
            << mac_text.arg("missing", "missing") + installer.arg("ExifTool-12.9.pkg")
            << QStringList { "Open Installer (.pkg)", "Open Folder", "Close" } << "Open Installer (.pkg)"
            << "open|{program}/exiftool/ExifTool-12.9.pkg";
        // The program folder is deep inside the bundle, so its own copy is found in the
        // neighbouring Resources folder and the installer next to the .app. The first OK comes
        // from bin/exiftool on the search path, the second from the copy in Resources.
        QTest::newRow("macos bundle: own copy in Resources, installer beside the bundle")
            << mac << "Vellamorine.app/Contents/MacOS"
            << QStringList { "Vellamorine.app/Contents/Resources/exiftool/exiftool", "ExifTool-13.0.pkg",
                   "bin/exiftool" }
            << mac_text.arg("OK", "OK") + installer.arg("ExifTool-13.0.pkg")
            << QStringList { "Open Installer (.pkg)", "Open Folder", "Close" } << "Open Folder"
            << "open|{program}";
        // The place outranks the version: 12.1 in the program folder is chosen although Resources
        // holds 12.9. Both states stay "missing", because an installer is not a usable ExifTool.
        QTest::newRow("macos, installers in the program folder come first")
            << mac << "Vellamorine.app/Contents/MacOS"
            << QStringList { "Vellamorine.app/Contents/MacOS/exiftool/ExifTool-12.1.pkg",
                   "Vellamorine.app/Contents/Resources/exiftool/ExifTool-12.9.pkg" }
            << mac_text.arg("missing", "missing") + installer.arg("ExifTool-12.1.pkg")
            << QStringList { "Open Installer (.pkg)", "Open Folder", "Close" } << "Close"
            << "";
        // The text still mentions the .pkg, but it cannot be installed here, so the box offers no
        // button for it.
        QTest::newRow("linux, installer shown without a button")
            << other << "app" << QStringList { "app/exiftool/ExifTool-12.9.pkg" }
            << other_text.arg("missing") + installer.arg("ExifTool-12.9.pkg") << close_only << "Open Folder"
            << "xdg-open|{program}";
        QTest::newRow("linux, exiftool on the search path")
            << other << "app" << QStringList { "bin/exiftool" } << other_text.arg("OK") << close_only
            << "Close"
            << "";
    }

    // Builds the row's files in a temporary folder, narrows the search path to it, opens the box
    // for the given platform and presses one button. Exactly one box may appear, and the launch is
    // looked for in one of the two recorded lists while the other has to stay empty.
    void exiftool_setup()
    {
        QFETCH(int, platform);
        QFETCH(QString, program);
        QFETCH(QStringList, files);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        QFETCH(QString, click);
        QFETCH(QString, launch);
        QTemporaryDir root;
        const QString program_folder = root.filePath(program);
        QDir().mkpath(program_folder);
        // Made in every row, even where it stays empty, so PATH names a folder that exists.
        QDir().mkpath(root.filePath(QStringLiteral("bin")));
        for (const QString &file : files) {
            const QString path = write_file(root.filePath(file));
            // A search for programs passes over files without the execute permission, so
            // bin/exiftool would not be found without this.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Only the fixture's folder is searched; an ExifTool installed on the test machine would
        // otherwise turn "missing" into "OK". The value stays until the next row or
        // cleanupTestCase() replaces it.
        qputenv("PATH", root.filePath(QStringLiteral("bin")).toUtf8());

        MessageBoxAnswerer boxes({ click });
        app->show_exiftool_setup_for(OsPlatform(platform), program_folder);

        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("ExifTool Setup"));
        QCOMPARE(boxes.seen[0].text, text);
        // Compared in sorted order, because the platform's style decides how the buttons of a box
        // are arranged.
        QCOMPARE(sorted(boxes.seen[0].buttons), sorted(buttons));
        launch.replace(QStringLiteral("{program}"), program_folder);
        // The prefix is 7 characters long, so mid(7) leaves the bare folder path.
        if (launch.startsWith(QLatin1String("folder:"))) {
            QCOMPARE(opened_folders, QStringList { launch.mid(7) });
            QVERIFY(started.isEmpty());
        } else {
            // An empty launch, as after Close, expects that nothing was started and, below, that
            // no folder was opened.
            QCOMPARE(started, launch.isEmpty() ? QStringList() : QStringList { launch });
            QVERIFY(opened_folders.isEmpty());
        }
    }

    // The canonical path resolves symbolic links, so a program started through a link still looks
    // for ExifTool beside the real executable.
    void program_folder_is_the_executables()
    {
        QCOMPARE(
            exiftool_program_folder(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
    }
};

// As the class is declared in a .cpp file, its generated .moc has to follow here to supply the
// meta-object code.
QTEST_MAIN(TestInformationDialogs)
#include "test_information_dialogs.moc"
