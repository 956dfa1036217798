// The file list of the real window: choosing a folder or files (dialogs, drops, command line),
// paging with the page control and the keys, chunked rendering, stale scans and the busy indicator.
#include "window/app_startup.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"
#include "presentation/reverse_spin_box.h"
#include "test_support.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Numbers start at 1, so the text of an entry tells its position: with 50 a page, page 2 must
// begin with "entry 51". A count of 0 gives an empty list.
QStringList numbered_entries(int count)
{
    QStringList entries;
    for (int i = 1; i <= count; ++i)
        entries << QStringLiteral("entry %1").arg(i);
    return entries;
}

// The view's text once the page is completely rendered.
QString page_text(const QString &header, int page, int pages, const QStringList &all, int page_size)
{
    // mid() stops at the end of the list, so a short last page needs no special case. For 120
    // entries at 50 a page, page 3 asks for 50 from index 100 and gets 20.
    const QStringList entries = all.mid((page - 1) * page_size, page_size);
    // The total counts the entries of the whole list, not those on the page. Header and entries
    // are joined outside the arg() chain, so a "%1" inside a name would not be replaced.
    return header
        + QStringLiteral("\nPage %1/%2 | %3 media %4 | PgUp/PgDn\n")
              .arg(page)
              .arg(pages)
              .arg(all.size())
              .arg(all.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"))
        + entries.join(QLatin1Char('\n'));
}

// The list renders in steps from the event loop, so text read earlier than this may hold part of a
// page.
bool render_done(const MainWindow &w)
{
    return w.file_list()->pending_render_lines() == 0;
}

// Runs the window's event loop until `done` or five seconds pass.
bool spin_until(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the first slice of events and again after each short one.
    // This lets a test stop between two render steps, which the longer waits of the QTRY macros
    // could miss.
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asking once more means that a condition met during the last slice still counts as success.
    return done();
}

// Sends the window a drag-enter and then a drop, both directly and without a real drag. The drop
// follows even if the enter was refused, so callers can check that a refused drop changes nothing.
// The events keep a pointer to the mime data, which must therefore outlive both sendEvent() calls.
// Pass accepted_enter to learn how the enter was answered.
void drop_on(MainWindow &w, const QStringList &paths, bool *accepted_enter = nullptr)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPoint at = w.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    if (accepted_enter)
        *accepted_enter = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
}

// What a replaced dialog was asked for, kept so that tests can check it after the click. Folder
// dialogs have no filters and leave that field empty.
struct DialogCall {
    QString title;
    QString start_dir;
    QString filters;
};

} // namespace

class TestFileList : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and removed with the test object. Files a test adds must stay outside
    // the Holiday folder, because its exact tree is compared.
    QTemporaryDir media;
    QString folder; // a.jpg, B.mov, Trip/c.png, Trip/Day1/d.mp4, notes.txt
    QString settings_path;

private slots:
    void initTestCase()
    {
        // This has to come before the first MainWindow is built. init() deletes the file at this
        // path before each test function and each data row.
        settings_path = isolate_home() + QStringLiteral("/rename_media_config.json");
        QVERIFY(media.isValid());
        folder = media.filePath(QStringLiteral("Holiday"));
        // Trip/c.xmp shares its base name with c.png and is expected as the one sidecar in the
        // count, not as a line in the tree. Neither notes.txt nor the sidecar is among the four
        // media files.
        for (const char *name : { "a.jpg", "B.mov", "notes.txt", "Trip/c.png", "Trip/c.xmp", "Trip/Day1/d.mp4" })
            write_file(QDir(folder).filePath(QString::fromLatin1(name)));
    }

    // Every window starts from the default settings, whatever the previous test chose.
    void init() { QFile::remove(settings_path); }

    void paging_data()
    {
        QTest::addColumn<QString>("steps"); // "page:N", "key:NAME" or "spin:up|down", run in order
        QTest::addColumn<int>("page");
        QTest::newRow("page 2") << "page:2" << 2;
        QTest::newRow("page 3 holds entries 101 to 120") << "page:3" << 3;
        // Page numbers out of range are pulled to the nearest page instead of being refused. The
        // row goes to page 3 first, so that ending on page 1 proves a move.
        QTest::newRow("page 0 shows the first") << "page:3 page:0" << 1;
        QTest::newRow("page 99 shows the last") << "page:99" << 3;
        QTest::newRow("the current page again") << "page:2 page:2" << 2;
        QTest::newRow("Page Down") << "key:PageDown" << 2;
        QTest::newRow("Page Up on the first page") << "key:PageUp" << 1;
        QTest::newRow("End") << "key:End" << 3;
        QTest::newRow("Page Down on the last page") << "key:End key:PageDown" << 3;
        QTest::newRow("Home") << "key:End key:Home" << 1;
        QTest::newRow("Ctrl+End") << "key:CtrlEnd" << 3;
        // The arrows run opposite to a normal spin box: up goes to the previous page, as if moving
        // up through the list, so page 2 becomes page 1.
        QTest::newRow("up arrow on page 2") << "page:2 spin:up" << 1;
        QTest::newRow("down arrow on page 2") << "page:2 spin:down" << 3;
        QTest::newRow("up arrow on page 1") << "spin:up" << 1;
    }

    // 120 entries at 50 a page: three pages; the paging keys never reach the view.
    void paging()
    {
        QFETCH(QString, steps);
        QFETCH(int, page);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Short enough that even the last page scrolls, so a key that reached the view would show.
        w.file_list()->list_view()->setFixedHeight(120);
        // The size is set before the content, so the list is split once: 120 entries at 50 a page
        // make pages of 50, 50 and 20.
        w.file_list()->set_page_size(50);
        const QStringList entries = numbered_entries(120);
        w.file_list()->set_content(QStringLiteral("Header\n"), entries);
        QVERIFY(spin_until([&w] { return render_done(w); }));

        // Each step is split at its colon, so "page:3" becomes kind "page" and argument "3". A
        // kind other than "page" or "key" is taken as a spin box step, so a misspelt one would
        // press the down arrow.
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const QString kind = step.section(QLatin1Char(':'), 0, 0);
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (kind == QStringLiteral("page")) {
                w.file_list()->set_page(arg.toInt());
            } else if (kind == QStringLiteral("key")) {
                // Names other than the first three fall through to the End key. That covers both
                // "End" and "CtrlEnd", which differ only in the modifier passed below.
                const Qt::Key key = arg == QStringLiteral("PageDown") ? Qt::Key_PageDown
                    : arg == QStringLiteral("PageUp")                 ? Qt::Key_PageUp
                    : arg == QStringLiteral("Home")                   ? Qt::Key_Home
                                                                      : Qt::Key_End;
                // The key goes to the view itself, because that is where a user's focus would be.
                // The page has to change while the view's own scroll bar stays at the top.
                QTest::keyClick(w.file_list()->list_view(), key,
                    arg == QStringLiteral("CtrlEnd") ? Qt::ControlModifier : Qt::NoModifier);
            } else {
                w.file_list()->page_spin()->setFocus();
                QTest::keyClick(
                    w.file_list()->page_spin(), arg == QStringLiteral("up") ? Qt::Key_Up : Qt::Key_Down);
            }
            // The next step must act on a finished page, and the last one must be finished before
            // its text is compared.
            QVERIFY(spin_until([&w] { return render_done(w); }));
        }

        QCOMPARE(w.file_list()->page(), page);
        // The content was set with "Header\n" but is expected with a single line break before the
        // page line, so the header's trailing newline has to be trimmed.
        QCOMPARE(w.file_list()->list_view()->toPlainText(), page_text(QStringLiteral("Header"), page, 3, entries, 50));
        QCOMPARE(w.file_list()->page_spin()->value(), page);
        QCOMPARE(w.file_list()->page_spin()->maximum(), 3);
        QVERIFY(w.file_list()->page_spin()->isEnabled());
        // A key that reached the read-only view would have scrolled it.
        QVERIFY(w.file_list()->list_view()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(w.file_list()->list_view()->verticalScrollBar()->value(), 0);
        // stepEnabled() is protected in Qt's own spin box classes, so the test needs the derived
        // type to call it.
        auto *spin = qobject_cast<ReverseSpinBox *>(w.file_list()->page_spin());
        QVERIFY(spin);
        // Which arrows are live follows the reversed direction. On page 1 of 3 only down works, on
        // page 2 both do, and on page 3 only up.
        QCOMPARE(bool(spin->stepEnabled() & QAbstractSpinBox::StepUpEnabled), page > 1);
        QCOMPARE(bool(spin->stepEnabled() & QAbstractSpinBox::StepDownEnabled), page < 3);
    }

    // Without entries the view shows the trimmed header alone and the page control is off.
    void empty_list_has_no_page_line()
    {
        MainWindow w;
        w.file_list()->set_content(
            QStringLiteral("Selected folder:\n/x\n\n(No supported media files found)\n"), {});
        // No wait is needed here, since there are no entries to render and the header is written
        // at once. The line breaks inside the header stay; the one at its end goes.
        QCOMPARE(w.file_list()->list_view()->toPlainText(),
            QStringLiteral("Selected folder:\n/x\n\n(No supported media files found)"));
        QCOMPARE(w.file_list()->page_spin()->maximum(), 1);
        QVERIFY(!w.file_list()->page_spin()->isEnabled());
        // An empty list still counts as one page, so the page control keeps a valid maximum of 1
        // instead of 0.
        QCOMPARE(w.file_list()->total_pages(), 1);
    }

    // A 2,000-entry page arrives in eight steps of 250; a page switch stops the old page's steps.
    void large_page_arrives_in_chunks()
    {
        MainWindow w;
        w.file_list()->set_page_size(2000);
        w.file_list()->set_render_chunk_size(250);
        const QStringList entries = numbered_entries(4000);
        // Each insertion into the document emits this signal once, so the spy counts render steps
        // without knowing about the timer behind them.
        QSignalSpy steps(w.file_list()->list_view()->document(), &QTextDocument::contentsChange);
        w.file_list()->set_content(QStringLiteral("Big"), entries);
        steps.clear(); // the header
        // set_content() returns before the first entry is inserted: the whole page of 2,000 is
        // still waiting, and the spy starts from zero.
        QCOMPARE(w.file_list()->pending_render_lines(), 2000);
        QVERIFY(spin_until([&w] { return render_done(w); }));
        QCOMPARE(steps.size(), 8);
        QCOMPARE(w.file_list()->list_view()->toPlainText(), page_text(QStringLiteral("Big"), 1, 2, entries, 2000));

        w.file_list()->set_page(2);
        // Two steps of 250 bring 2,000 down to 1,500, so page 2 is partly drawn here. The next
        // check proves that some of it is still to come, which is the state the switch back has to
        // interrupt.
        QVERIFY(spin_until([&w] { return w.file_list()->pending_render_lines() <= 1500; }));
        QVERIFY(!render_done(w));
        w.file_list()->set_page(1);
        // Cleared after the switch, so the count starts with page 1's own steps. A leftover step
        // of page 2 would make it nine, or mix entries from 2,001 on into the text.
        steps.clear();
        QVERIFY(spin_until([&w] { return render_done(w); }));
        QTest::qWait(20); // room for any step of the old page that would still run
        QCOMPARE(steps.size(), 8);
        QCOMPARE(w.file_list()->list_view()->toPlainText(), page_text(QStringLiteral("Big"), 1, 2, entries, 2000));
    }

    // The folder dialog's answer selects the folder; the list is its tree under the header.
    void select_folder_through_the_dialog()
    {
        MainWindow w;
        QList<DialogCall> calls;
        // The window opens its dialogs through replaceable functions. This one answers at once, so
        // the click below returns with the selection already made and no dialog blocks the test.
        w.dialogs().folder_dialog = [&](const QString &title, const QString &start_dir) {
            calls.append({ title, start_dir, {} });
            return folder;
        };
        // Leftovers of an earlier run are planted on purpose. A new selection has to bring the
        // phase back to Idle and forget the old undo log, and without them those checks would pass
        // by default.
        Peer::set_phase(w, Phase::Previewed);
        Peer::state(w).last_undo_log_path = QStringLiteral("/old/log.jsonl");
        QTest::mouseClick(w.file_list()->folder_button(), Qt::LeftButton);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().title, QStringLiteral("Select a folder to process"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Selected folder: Holiday"));
        QCOMPARE(Peer::selected_paths(w), QStringList { folder });
        QCOMPARE(Peer::state(w).phase, Phase::Idle);
        QVERIFY(Peer::state(w).last_undo_log_path.isEmpty());
        // The scan runs in the background, and a hidden bar marks its end. isHidden() is used
        // because the window is never shown: isVisible() would be false throughout and prove
        // nothing.
        QTRY_VERIFY(w.file_list()->loading_bar()->isHidden());
        QTRY_VERIFY(render_done(w));
        // Folder lines are entries but not media files, so six lines give a count of four. Each
        // level is indented by two spaces, and a.jpg comes before B.mov, which a case-sensitive
        // order would reverse.
        QCOMPARE(w.file_list()->list_view()->toPlainText(),
            QStringLiteral("Selected folder:\n%1\nSidecars renamed with these files: 1\nPage 1/1 | 4 media files | PgUp/PgDn\n"
                           "📄 a.jpg\n📄 B.mov\n📁 Trip\n  📄 c.png\n  📁 Day1\n    📄 d.mp4")
                .arg(folder));
        // The worker scans the folder itself, with the filter it is given.
        QCOMPARE(Peer::worker_input_paths(w), QStringList { folder });

        // Index 2 is the video filter. Trip stays although its c.png is filtered out, because Day1
        // below it holds a video. The sidecar line goes too, as c.xmp belongs to the hidden c.png.
        w.file_list()->format_combo()->setCurrentIndex(2);
        QCOMPARE(w.file_list()->format_filter(), FormatFilter::Video);
        QTRY_VERIFY(w.file_list()->loading_bar()->isHidden());
        QTRY_COMPARE(w.file_list()->list_view()->toPlainText(),
            QStringLiteral("Selected folder (Videos only):\n%1\nPage 1/1 | 2 media files | PgUp/PgDn\n"
                           "📄 B.mov\n📁 Trip\n  📁 Day1\n    📄 d.mp4")
                .arg(folder));

        // A cancelled dialog changes nothing.
        w.dialogs().folder_dialog = [](const QString &, const QString &) { return QString(); };
        QTest::mouseClick(w.file_list()->folder_button(), Qt::LeftButton);
        QCOMPARE(Peer::selected_paths(w), QStringList { folder });
    }

    void folder_without_media_shows_the_hint()
    {
        QTemporaryDir empty;
        write_file(empty.filePath(QStringLiteral("readme.txt")));
        MainWindow w;
        // The filter is set before the folder is chosen. With a filter on, the hint blames the
        // filter; without one it would say that no supported media files were found.
        w.file_list()->format_combo()->setCurrentIndex(1);
        w.dialogs().folder_dialog = [&empty](const QString &, const QString &) { return empty.path(); };
        QTest::mouseClick(w.file_list()->folder_button(), Qt::LeftButton);
        QTRY_VERIFY(w.file_list()->loading_bar()->isHidden());
        QTRY_COMPARE(w.file_list()->list_view()->toPlainText(),
            QStringLiteral("Selected folder (Photos only):\n%1\n\n(No files match the current filter)")
                .arg(empty.path()));
        QVERIFY(!w.file_list()->page_spin()->isEnabled());
    }

    void files_a_rename_leaves_alone_are_counted_data()
    {
        // Names are kept as raw bytes, since a QString could not carry invalid UTF-8 unchanged. In
        // the first row café.jpg and the photo in the Düsseldorf folder, both in Latin-1 bytes,
        // make the count of 2. The text file has a bad name too but is not media, so it is not
        // counted.
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QString>("below_header");
        // Names that are not valid UTF-8, in the folder and in a folder whose own name is not.
        QTest::newRow("beside a good photo")
            << QList<QByteArray>{"a.jpg", "caf\xe9.jpg", "D\xfcsseldorf/IMG_7.jpg", "notes\xe9.txt"}
            << QStringLiteral("Skipped 2: name is not valid UTF-8\nPage 1/1 | 1 media file | PgUp/PgDn\n📄 a.jpg");
        // With the only photo skipped the list is empty, so the skip line is followed by the hint
        // and there is no page line.
        QTest::newRow("alone") << QList<QByteArray>{"\xe9t\xe9.jpg"}
                               << QStringLiteral("Skipped 1: name is not valid UTF-8\n\n(No supported media files found)");
    }

    void files_a_rename_leaves_alone_are_counted()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QString, below_header);
        QTemporaryDir dir;
        // Declared after the temporary folder, so it runs first and removes the odd names before
        // QTemporaryDir deletes the rest. It also runs when a failed check leaves the function
        // early.
        const auto cleanup = qScopeGuard([&] { remove_names_not_utf8(dir.path()); });
        for (const QByteArray &file : files)
            QVERIFY(write_raw_file(QFile::encodeName(dir.path()) + '/' + file));
        MainWindow w;
        w.dialogs().folder_dialog = [&dir](const QString &, const QString &) { return dir.path(); };
        QTest::mouseClick(w.file_list()->folder_button(), Qt::LeftButton);
        QTRY_VERIFY(w.file_list()->loading_bar()->isHidden());
        QTRY_VERIFY(render_done(w));
        QCOMPARE(w.file_list()->list_view()->toPlainText(),
            QStringLiteral("Selected folder:\n%1\n").arg(dir.path()) + below_header);
    }

    void select_files_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("filter_index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("worker_inputs"); // names
        // Only the last suffix decides: notes.txt.jpg is a photo although ".txt" is in its name.
        // Upper-case .MOV counts as well, which leaves three media files out of five.
        const QStringList with_clip { "clip.MOV", "a.txt", "notes.txt.jpg", "b.txt", "IMG_1.heic" };
        QTest::newRow("all")
            << with_clip << 0
            << "Selected 5 files:\nPage 1/1 | 3 media files | PgUp/PgDn\nclip.MOV\nnotes.txt.jpg\nIMG_1.heic"
            << QStringList { "clip.MOV", "notes.txt.jpg", "IMG_1.heic" };
        // The header still counts all five chosen files and adds how many pass the filter. Without
        // a filter that second number is left out, even though the two text files are not listed.
        QTest::newRow("photo")
            << with_clip << 1
            << "Selected 5 files (2 after filter):\nPage 1/1 | 2 media files | PgUp/PgDn\nnotes.txt.jpg\nIMG_1.heic"
            << QStringList { "notes.txt.jpg", "IMG_1.heic" };
        QTest::newRow("video, none among them")
            << QStringList { "x.jpg", "a.txt", "notes.txt.jpg", "b.txt", "IMG_1.heic" } << 2
            << "Selected 5 files (0 after filter):\n\n(No files match the current filter)" << QStringList {};
    }

    // Five chosen files, two of them text files, listed by name in the dialog's order.
    void select_files()
    {
        QFETCH(QStringList, names);
        QFETCH(int, filter_index);
        QFETCH(QString, text);
        QFETCH(QStringList, worker_inputs);
        QTemporaryDir dir;
        QStringList chosen;
        for (const QString &name : names)
            chosen << write_file(dir.filePath(name));

        MainWindow w;
        w.file_list()->format_combo()->setCurrentIndex(filter_index);
        QList<DialogCall> calls;
        w.dialogs().open_files_dialog = [&](const QString &title, const QString &start_dir, const QString &filters) {
            calls.append({ title, start_dir, filters });
            return chosen;
        };
        QTest::mouseClick(w.file_list()->files_button(), Qt::LeftButton);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().title, QStringLiteral("Select media files"));
        // Nothing was selected before, so the window names no folder of its own and passes an
        // empty start folder on.
        QVERIFY(calls.first().start_dir.isEmpty());
        // Every supported extension in both letter cases, raw files included.
        const QString filters = calls.first().filters;
        QVERIFY2(filters.startsWith(QStringLiteral("Media Files (*.3fr *.3FR *.3g2 *.3G2 *.3gp *.3GP *.arw *.ARW "))
                && filters.endsWith(QStringLiteral(" *.x3f *.X3F);;All Files (*)")),
            qPrintable(filters));
        for (const char *pattern : {"*.jpg *.JPG", "*.nef *.NEF", "*.cr3 *.CR3", "*.dng *.DNG", "*.mts *.MTS"})
            QVERIFY2(filters.contains(QLatin1String(pattern)), pattern);
        // The status bar counts what the user chose, text files included, not what will be listed.
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Selected 5 files"));
        QTRY_VERIFY(w.file_list()->loading_bar()->isHidden());
        QTRY_VERIFY(render_done(w));
        QCOMPARE(w.file_list()->list_view()->toPlainText(), text);

        QStringList inputs;
        // The temporary folder has a random path, so the file names alone are compared. For chosen
        // files the worker gets the filtered files one by one, whereas a chosen folder is handed
        // over whole.
        for (const QString &path : Peer::worker_input_paths(w))
            inputs << QFileInfo(path).fileName();
        QCOMPARE(inputs, worker_inputs);
    }

    // While the chosen files are being listed the view says so.
    void files_listed_after_a_placeholder()
    {
        MainWindow w;
        // These files go beside the Holiday folder, not into it, so the tree that other tests
        // expect stays the same.
        const QStringList chosen { write_file(media.filePath(QStringLiteral("x.jpg"))),
            write_file(media.filePath(QStringLiteral("y.jpg"))) };
        // Sets the selection directly and starts the listing by hand. The event loop does not run
        // between this and the next check, so the placeholder is seen before a result can replace
        // it.
        Peer::selected_paths(w) = chosen;
        Peer::refresh_file_list(w);
        QCOMPARE(w.file_list()->list_view()->toPlainText(), QStringLiteral("Selected 2 files:\n\n(Loading...)"));
        QVERIFY(!w.file_list()->loading_bar()->isHidden());
        QTRY_COMPARE(w.file_list()->entries(), QStringList({ QStringLiteral("x.jpg"), QStringLiteral("y.jpg") }));
        // No wait is needed here: the bar must be gone in the same turn of the event loop that
        // delivers the entries.
        QVERIFY(w.file_list()->loading_bar()->isHidden());
    }

    // Two filter changes in a row on a large folder: only the second scan's list is ever shown.
    void only_the_latest_scan_is_shown()
    {
        QTemporaryDir big;
        int videos = 0;
        for (int d = 0; d < 20; ++d) {
            for (int i = 0; i < 500; ++i) {
                // Every fifth file is a video, which makes 100 in each of the 20 folders and 2,000
                // among 10,000 files. The size keeps the first scan busy long enough for the
                // filter to change under it.
                const bool video = i % 5 == 0;
                videos += video ? 1 : 0;
                write_file(
                    big.filePath(QStringLiteral("day%1/f%2.%3").arg(d).arg(i).arg(video ? "mp4" : "jpg")),
                    {});
            }
        }
        MainWindow w;
        w.dialogs().folder_dialog = [&big](const QString &, const QString &) { return big.path(); };
        QTest::mouseClick(w.file_list()->folder_button(), Qt::LeftButton);
        QStringList shown_headers;
        connect(w.file_list()->list_view()->document(), &QTextDocument::contentsChanged, &w, [&w, &shown_headers] {
            shown_headers << w.file_list()->list_view()->toPlainText().section(QLatin1Char('\n'), 0, 2);
        });
        // The first scan is running when the filter changes twice.
        QVERIFY(spin_until([&w] { return Peer::file_list_worker(w) && Peer::file_list_worker(w)->isRunning(); }));
        // The two changes follow each other without the event loop running in between, so the
        // photo scan is already outdated before its result could be delivered.
        w.file_list()->format_combo()->setCurrentIndex(1);
        w.file_list()->format_combo()->setCurrentIndex(2);
        QTRY_VERIFY(w.file_list()->loading_bar()->isHidden());
        QTRY_VERIFY(render_done(w));
        QCOMPARE(w.file_list()->header(), QStringLiteral("Selected folder (Videos only):\n%1").arg(big.path()));
        // The tree has one line per folder and one per video: 20 + 2,000 = 2,020 entries.
        QCOMPARE(w.file_list()->entries().size(), 20 + videos);
        for (const QString &header : shown_headers) {
            QVERIFY2(
                !header.contains(QStringLiteral("Total")) || header.contains(QStringLiteral("Videos only")),
                qPrintable(header));
        }

        // A result that arrives after a newer refresh is dropped.
        const QString before = w.file_list()->list_view()->toPlainText();
        // Hands the window a result by hand with the number of the request before the current one.
        // Only a matching number may change the list, so neither text nor header moves.
        Peer::on_file_list_worker_result(w, 
            QStringLiteral("stale"), { QStringLiteral("old.jpg") }, QString(), Peer::file_list_request_id(w) - 1);
        QCOMPARE(w.file_list()->list_view()->toPlainText(), before);
        QCOMPARE(w.file_list()->header(), QStringLiteral("Selected folder (Videos only):\n%1").arg(big.path()));
    }

    void busy_indicator_animates_while_shown()
    {
        MainWindow w;
        w.file_list()->set_loading(true);
        QVERIFY(!w.file_list()->loading_bar()->isHidden());
        QVERIFY(!w.file_list()->loading_icon()->isHidden());
        // The first frame is shown at once, not after the first tick of the timer.
        QCOMPARE(w.file_list()->loading_icon()->text(), w.file_list()->loading_frames().first());
        QVERIFY(w.file_list()->loading_timer()->isActive());
        // Two ticks prove that the animation runs. Text and index are read right after the wait,
        // with no events in between, so they must belong to the same frame.
        QTRY_VERIFY(w.file_list()->loading_frame_index() >= 2);
        QCOMPARE(w.file_list()->loading_icon()->text(),
            w.file_list()->loading_frames().at(w.file_list()->loading_frame_index()));
        w.file_list()->set_loading(false);
        QVERIFY(w.file_list()->loading_bar()->isHidden());
        QVERIFY(w.file_list()->loading_icon()->isHidden());
        QVERIFY(!w.file_list()->loading_timer()->isActive());
    }

    void drop_selects_like_the_dialogs_data()
    {
        QTest::addColumn<QStringList>("relative"); // under the media folder
        QTest::addColumn<QStringList>("selected"); // "" = nothing
        QTest::addColumn<QString>("status");
        QTest::newRow("one folder") << QStringList { "Holiday" } << QStringList { "Holiday" }
                                    << "Selected folder: Holiday";
        QTest::newRow("files") << QStringList { "Holiday/a.jpg", "Holiday/Trip/c.png" }
                               << QStringList { "Holiday/a.jpg", "Holiday/Trip/c.png" } << "Selected 2 files";
        // A mix is refused as a whole: neither the folder nor the file is selected, and the status
        // bar says what is allowed.
        QTest::newRow("a folder and a file") << QStringList { "Holiday/Trip", "Holiday/a.jpg" }
                                             << QStringList {} << "Select one folder, or one or more files";
        // The marker stands for the path of the temporary folder, which the test fills in.
        QTest::newRow("missing") << QStringList { "Holiday/gone.jpg" } << QStringList {}
                                 << QString("Not found: %1/Holiday/gone.jpg");
    }

    void drop_selects_like_the_dialogs()
    {
        QFETCH(QStringList, relative);
        QFETCH(QStringList, selected);
        QFETCH(QString, status);
        QStringList paths;
        for (const QString &name : relative)
            paths << media.filePath(name);
        QStringList expected;
        for (const QString &name : selected)
            expected << media.filePath(name);

        MainWindow w;
        bool accepted = false;
        drop_on(w, paths, &accepted);
        // The drag is accepted in every row, even where nothing gets selected. What the paths are
        // is judged on the drop, and the status bar tells the user the outcome.
        QVERIFY(accepted);
        // arg() is called only when there is a marker, because Qt prints a warning for a string
        // without one.
        QTRY_COMPARE(w.statusBar()->currentMessage(),
            status.contains(QStringLiteral("%1")) ? status.arg(media.path()) : status);
        QCOMPARE(Peer::selected_paths(w), expected);
        if (!expected.isEmpty())
            QTRY_VERIFY(!w.file_list()->entries().isEmpty());
    }

    void drop_refused_while_busy_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("operation running") << "running";
        QTest::newRow("rename awaits confirmation") << "pending";
    }

    // A drop is refused whenever the selection buttons are.
    void drop_refused_while_busy()
    {
        QFETCH(QString, state);
        MainWindow w;
        if (state == QStringLiteral("pending")) {
            // A recorded action together with the Renamed phase is what makes a rename await
            // confirmation. It is stored before the phase is set, so it is in place when the
            // window updates its buttons.
            Peer::state(w).last_rename_actions = { { QStringLiteral("/p/a"), QStringLiteral("/p/b") } };
            Peer::set_phase(w, Phase::Renamed);
        } else {
            Peer::set_phase(w, Phase::Renaming);
        }
        QVERIFY(!w.file_list()->folder_button()->isEnabled());
        // Starts as true, so that the false checked below has to come from the event itself.
        bool accepted = true;
        drop_on(w, { folder }, &accepted);
        QVERIFY(!accepted);
        // Gives the event loop a turn, so that work a drop might have queued would run before the
        // checks that nothing changed.
        QTest::qWait(0);
        QVERIFY(Peer::selected_paths(w).isEmpty());
        QVERIFY(w.file_list()->list_view()->document()->isEmpty());
    }

    void command_line_paths_data()
    {
        // "@" stands for the temporary folder, whose path differs from run to run. The test
        // replaces it in arguments, selection and status.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("status");
        QTest::newRow("folder") << QStringList { "@/Holiday" } << QStringList { "@/Holiday" }
                                << "Selected folder: Holiday";
        // The folder's absolute path starts with a slash, so after the replacement the URL has the
        // usual three slashes.
        QTest::newRow("folder as a file URL") << QStringList { "file://@/Holiday/Trip" }
                                              << QStringList { "@/Holiday/Trip" } << "Selected folder: Trip";
        QTest::newRow("files") << QStringList { "@/Holiday/a.jpg", "@/Holiday/B.mov" }
                               << QStringList { "@/Holiday/a.jpg", "@/Holiday/B.mov" } << "Selected 2 files";
        // One missing path drops the whole selection, even though the other file exists, and the
        // status names the missing one.
        QTest::newRow("missing path")
            << QStringList { "@/Holiday/a.jpg", "@/nowhere" } << QStringList {} << "Not found: @/nowhere";
        // Without arguments the window keeps its welcome message, so the call must not touch the
        // status bar.
        QTest::newRow("nothing") << QStringList {} << QStringList {}
                                 << "Ready | Welcome to Vellamorine - rename photos and videos by capture time";
    }

    // vellamorine [PATH...] starts with that selection; a missing path selects nothing and says so.
    void command_line_paths()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, selected);
        QFETCH(QString, status);
        const QString root = media.path();
        arguments.replaceInStrings(QStringLiteral("@"), root);
        selected.replaceInStrings(QStringLiteral("@"), root);
        status.replace(QLatin1Char('@'), root);

        MainWindow w;
        apply_command_line_paths(w, arguments);
        // The status and the selection are in place when the call returns; only the listing that
        // follows needs a wait.
        QCOMPARE(w.statusBar()->currentMessage(), status);
        QCOMPARE(Peer::selected_paths(w), selected);
        if (selected.isEmpty()) {
            QVERIFY(w.file_list()->list_view()->document()->isEmpty());
        } else {
            QTRY_VERIFY(w.file_list()->loading_bar()->isHidden());
            QVERIFY(!w.file_list()->entries().isEmpty());
        }
    }

    // Screen readers find every input by its label, the page control and the arrow-only button by name.
    void inputs_have_accessible_names()
    {
        MainWindow w;
        const struct {
            QWidget *widget;
            const char *label;
        } labelled[] = {
            { w.rename_settings()->template_combo(), "Template:" },
            { w.rename_settings()->digits_spin(), "Index:" },
            { w.rename_settings()->tz_offset_spin(), "Timezone offset:" },
            { w.file_list()->format_combo(), "Filter:" },
        };
        for (const auto &input : labelled) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(input.widget);
            QVERIFY2(face, input.label);
            // A label tied to an input shows up here as a related accessible object. Each element
            // pairs that object with the kind of relation, hence the ".first.first" below. The
            // list is empty if the tie is missing, so that is checked before it is read.
            const auto labels = face->relations(QAccessible::Label);
            QVERIFY2(!labels.isEmpty(), input.label);
            QCOMPARE(labels.first().first->text(QAccessible::Name), QString::fromUtf8(input.label));
        }
        // The casts give both elements the same type, without which the braced list could not be
        // looped over.
        for (QWidget *named :
            { static_cast<QWidget *>(w.file_list()->page_spin()), static_cast<QWidget *>(w.preview()->download_button()) }) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(named);
            QVERIFY(face);
            // Two empty names would compare equal here, so the checks after the loop pin the
            // actual texts.
            QCOMPARE(face->text(QAccessible::Name), named->accessibleName());
        }
        QCOMPARE(w.file_list()->page_spin()->accessibleName(), QStringLiteral("Page"));
        // The bar has a name of its own: without one a screen reader says a bare percentage.
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(w.log()->progress_bar());
        QVERIFY(bar);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Progress"));
        QCOMPARE(w.preview()->download_button()->accessibleName(), QStringLiteral("Save Preview List…"));
        // A tooltip says what a control does, not what it is called.
        QCOMPARE(w.preview()->download_button()->toolTip(),
            QStringLiteral("Saves the preview's original and new names to a CSV or text file."));
        const QList<QWidget *> controls { w.rename_settings()->template_combo(), w.rename_settings()->digits_spin(),
            w.preview()->preview_button(), w.preview()->start_button(), w.file_list()->folder_button(),
            w.file_list()->files_button(), w.file_list()->format_combo(), w.file_list()->page_spin(),
            w.log()->verbose_check(), w.log()->copy_button(), w.log()->save_button(), w.log()->clear_button(),
            w.log()->progress_bar(), w.log()->stop_button() };
        // More than 30 characters rules out a tooltip that merely repeats a short caption. The
        // message carries the object name, as otherwise a failure in this loop would not tell
        // which control it was.
        for (QWidget *control : controls)
            QVERIFY2(control->toolTip().size() > 30, qPrintable(control->objectName() + u' ' + control->toolTip()));
        // The template's tooltip shows the name each template gives.
        for (const char *example : { "2016-08-16___001___Paris___Eiffel_Tower___08.22.31__IMG_1001.HEIC",
                 "2016-08-16___001___Paris___08.22.31___Eiffel_Tower__IMG_1001.HEIC",
                 "2016-08-16___Paris___001___Eiffel_Tower___08.22.31__IMG_1001.HEIC" })
            QVERIFY2(w.rename_settings()->template_combo()->toolTip().contains(QString::fromLatin1(example)), example);
        // The page box has a label in sight.
        auto *page_label = w.findChild<QLabel *>(QStringLiteral("file_list_page_label"));
        // findChild() gives null when no label has this object name, so renaming the label fails
        // here instead of crashing on the next line.
        QVERIFY(page_label);
        QCOMPARE(page_label->buddy(), w.file_list()->page_spin());
    }

    // Select Files opens in the selection's folder: the selected folder, or that of the files chosen
    // before; with nothing selected, where the desktop's dialog starts by itself.
    void select_files_starts_in_the_selected_folder_data()
    {
        QTest::addColumn<QString>("selected"); // "", "folder" or "files"
        QTest::newRow("nothing selected") << "";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("files") << "files";
    }

    void select_files_starts_in_the_selected_folder()
    {
        QFETCH(QString, selected);
        QTemporaryDir dir;
        // This hides the member of the same name, so the test works in a folder of its own, not in
        // Holiday.
        const QString folder = dir.filePath(QStringLiteral("album"));
        const QString photo = write_file(QDir(folder).filePath(QStringLiteral("a.jpg")));
        MainWindow w;
        if (selected == QLatin1String("folder"))
            QVERIFY(w.select_paths({ folder }));
        else if (selected == QLatin1String("files"))
            QVERIFY(w.select_paths({ photo }));
        QStringList starts;
        // Returning no files acts as a cancelled dialog, so the selection made above stays and the
        // start folder is all that is recorded.
        w.dialogs().open_files_dialog = [&](const QString &, const QString &start_dir, const QString &) {
            starts.append(start_dir);
            return QStringList();
        };
        QTest::mouseClick(w.file_list()->files_button(), Qt::LeftButton);
        // Comparing whole lists also proves that the dialog was opened exactly once. A chosen
        // photo must lead to the folder it lies in, the same answer as for the folder itself.
        QCOMPARE(starts, QStringList { selected.isEmpty() ? QString() : folder });
    }
};

QTEST_MAIN(TestFileList)
#include "test_file_list.moc"
