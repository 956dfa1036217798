/*
 * Drives the log panel of a real main window and checks what reaches its view, its progress bar,
 * the status bar, the clipboard and saved files. One window is built for the whole run and shared
 * by the tests; init() turns verbose logging on, drains the buffer and empties the view before
 * each. Lines offered through append_log() wait in a buffer that a timer moves to the view in
 * batches, while append_log_direct() has its line in the view on return. A test therefore calls
 * flush_all(), counts timer ticks or relies on a direct line before it reads the view. Peer
 * classes reach private state, such as the time and percentage the status throttle remembers.
 */
#include "records/language.h"
#include "panels/log_panel.h"
#include "message_box_answerer.h"
#include "test_support.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QLocale>
#include <QProgressBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The rule the panel draws under a session title and under "Log cleared"; the comparisons need
// exactly 40 signs.
const QString SEPARATOR = QString(40, u'=');

// An empty view gives a list with one empty string, not an empty list, because split() keeps empty
// parts.
QStringList view_lines(const MainWindow &app)
{
    return app.log()->log_view()->toPlainText().split(u'\n');
}

// Detail events are dropped while verbose logging is off, so tests that use this helper depend on
// init() switching it on.
LogEvent detail(const QString &line)
{
    return log_text_event(LogKind::Detail, line);
}

// Looks for at least one character from U+4E00 to U+9FFF, the main block of Chinese characters;
// full-width punctuation alone does not count.
bool contains_chinese(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// The range is half open: from 0 to 3 gives the prefix with 0, 1 and 2.
QStringList numbered(const QString &prefix, int from, int to)
{
    QStringList lines;
    for (int i = from; i < to; ++i)
        lines.append(prefix + QString::number(i));
    return lines;
}

} // namespace

class TestLogProgressPanel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> app;
    // Borrowed from app, so it must not be used once cleanupTestCase() has reset the window.
    LogPanel *log = nullptr;

    // Runs the event loop until the buffer is empty and the timer has stopped; an empty buffer
    // alone could still leave a tick to come. On a timeout the macro returns from this helper, not
    // from the test that called it.
    void flush_all()
    {
        QTRY_VERIFY_WITH_TIMEOUT(log->buffered_lines().isEmpty() && !log->flush_timer()->isActive(), 20000);
    }

private slots:
    void initTestCase()
    {
        // Must come before the window is built, so that whatever its constructor looks up under
        // the home folder already finds the isolated one.
        isolate_home();
        app = std::make_unique<MainWindow>();
        log = app->log();
    }

    void init()
    {
        app->log()->verbose_check()->setChecked(true);
        // Flush first, clear second: lines still waiting from the previous test land in the view
        // here and are then wiped. In the other order they would show up in the next test.
        flush_all();
        app->log()->log_view()->clear();
        // Earlier tests install lambdas that hold references to their own locals, so the hook must
        // not outlive them.
        app->dialogs().save_file_dialog = nullptr;
    }

    void cleanupTestCase() { app.reset(); }

    void verbose_filter_data()
    {
        // The kind travels through the data table as an int and is cast back to LogKind in
        // verbose_filter().
        QTest::addColumn<int>("kind");
        // A QByteArray built from nullptr is null, which lets verbose_filter() tell "no text" from
        // a text and hand nullptr on to the event.
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("shown_when_quiet");
        const auto row = [](const char *name, LogKind kind, const char *source, QStringList values, int count,
                             bool shown) {
            QTest::newRow(name) << int(kind) << QByteArray(source) << values << count << shown;
        };
        // The one row with a real count, since its text holds %n; the others pass -1.
        row("progress", LogKind::Progress, "Found %n media files. Extracting metadata...", {}, 12, false);
        row("detail", LogKind::Detail, "Renamed: %1 -> %2", { "a.jpg", "2024-05-01___001.jpg" }, -1, false);
        row("error", LogKind::Error,
            "Error: cannot create undo log file (%1). Operation aborted to protect your files.",
            { "cannot create folder /x" }, -1, true);
        row("warning", LogKind::Warning, "Warning: fallback batch: ExifTool failed: %1", { "exit code 1" }, -1, true);
        row("summary", LogKind::Summary, "--- Index processing completed: %1 ---", { "2024-05-01 08:03:07" },
            -1, true);
        // The value reads like an error, yet the row expects it hidden when quiet: a filter that
        // searched the text instead of the kind would fail here.
        row("a value that looks like an error", LogKind::Detail, "Renamed: %1 -> %2",
            { "Error: failed.jpg", "❌.jpg" }, -1, false);
        row("empty line", LogKind::Detail, nullptr, {}, -1, false);
    }

    // With "Verbose logs" off only summaries, warnings and errors reach the view, by their kind and in
    // either language alike; with it on, every event does.
    void verbose_filter()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, source);
        QFETCH(QStringList, values);
        QFETCH(int, count);
        QFETCH(bool, shown_when_quiet);
        // Points into source's own buffer, so source has to stay alive and unchanged as long as
        // the event is used.
        const char *text = source.isNull() ? nullptr : source.constData();
        const LogEvent event { LogKind(kind), text, values, count };
        for (const char *language : { "en", "zh_CN" }) {
            install_translators(*qApp, QString::fromLatin1(language));
            // Taken after the translators are switched: the event holds source text and values,
            // and text() renders them in the language installed at that moment.
            const QString line = event.text();
            // The Chinese catalogue has every text; a value (a file name) stays as it is.
            if (text && qstrcmp(language, "zh_CN") == 0)
                QVERIFY2(line != QString::fromUtf8(text) && contains_chinese(line), qPrintable(line));
            for (bool verbose : { false, true }) {
                app->log()->verbose_check()->setChecked(verbose);
                app->log()->log_view()->clear();
                app->log()->append_log(event);
                flush_all();
                QCOMPARE(
                    app->log()->log_view()->toPlainText(), verbose || shown_when_quiet ? line : QString());
            }
        }
        // Later tests compare English strings, so the language is put back before going on.
        install_translators(*qApp, QStringLiteral("en"));
        // Switching verbose on brings back nothing dropped earlier; it affects later lines only.
        app->log()->log_view()->clear();
        app->log()->verbose_check()->setChecked(false);
        // Offered while quiet, with the switch turned on before any flush. A detail line must
        // still be missing afterwards, so the choice is made when a line is offered and not when
        // the buffer is written out.
        app->log()->append_log(event);
        app->log()->verbose_check()->setChecked(true);
        flush_all();
        QCOMPARE(app->log()->log_view()->toPlainText(), shown_when_quiet ? event.text() : QString());
        app->log()->append_log(detail(QStringLiteral("after")));
        flush_all();
        // Compares the last line alone, because rows shown when quiet already have a line above
        // it.
        QCOMPARE(view_lines(*app).last(), QStringLiteral("after"));
    }

    // 25,000 lines before the first flush: past 20,000 the buffer drops to its newest 10,000 and
    // takes the rest; the view gets them 200 at a time and keeps its newest 5,000 blocks.
    void flood_before_first_flush()
    {
        // Created before any line is offered, so it counts the first tick too; the total of 75
        // below depends on that.
        QSignalSpy ticks(log->flush_timer(), &QTimer::timeout);
        for (const QString &line : numbered(QStringLiteral("line "), 0, 25000))
            app->log()->append_log(detail(line));
        QCOMPARE(log->buffered_lines().size(), 14999);
        QCOMPARE(log->buffered_lines().first(), QStringLiteral("line 10001"));
        QCOMPARE(log->buffered_lines().last(), QStringLiteral("line 24999"));
        // No event loop has run yet, so no tick can have moved anything to the view.
        QVERIFY(app->log()->log_view()->document()->isEmpty());

        QVERIFY(ticks.wait(5000));
        QCOMPARE(app->log()->log_view()->document()->blockCount(), 200);
        // The first tick took one batch: 14,999 - 200 = 14,799.
        QCOMPARE(log->buffered_lines().size(), 14799);
        QCOMPARE(view_lines(*app).first(), QStringLiteral("line 10001"));

        flush_all();
        // 74 full batches carry 14,800 lines and a 75th carries the last 199.
        QCOMPARE(ticks.size(), 75);
        const QStringList lines = view_lines(*app);
        QCOMPARE(lines.size(), 5000);
        // The view's newest 5,000 of the lines up to 24999 start at 20000.
        QCOMPARE(lines.first(), QStringLiteral("line 20000"));
        QCOMPARE(lines.last(), QStringLiteral("line 24999"));
    }

    // A backlog (a rename logs faster than 200 lines a tick) drains a batch at every turn of the
    // event loop after the first tick, so Stop or the end of a run never inserts thousands of lines
    // at once while the window waits.
    void backlog_drains_between_turns_of_the_loop()
    {
        QSignalSpy ticks(log->flush_timer(), &QTimer::timeout);
        for (const QString &line : numbered(QStringLiteral("line "), 0, 3000))
            app->log()->append_log(detail(line));
        QVERIFY(ticks.wait(5000));
        int turns = 0;
        // After the first tick 2,800 lines are left, which is 14 batches. The bound of 100 turns
        // leaves room for turns that bring no batch, yet ends the loop if draining stalls.
        while (!log->buffered_lines().isEmpty() && turns < 100) {
            QCoreApplication::processEvents();
            ++turns;
        }
        QVERIFY2(log->buffered_lines().isEmpty(), qPrintable(QString::number(log->buffered_lines().size())));
        // 3,000 lines stay below the view's limit of 5,000, so a missing line here would mean one
        // was lost on the way.
        QCOMPARE(view_lines(*app).size(), 3000);
        // Once drained, the next line waits for the usual interval again.
        QCOMPARE(log->flush_timer()->interval(), LogPanel::LOG_FLUSH_INTERVAL_MS);
    }

    void block_limit_drops_the_oldest()
    {
        // Fills the document directly, past buffer and filter, to start exactly at the limit with
        // b0 to b4999; the one line added next has to push out b0.
        app->log()->log_view()->document()->setPlainText(numbered(QStringLiteral("b"), 0, 5000).join(u'\n'));
        QCOMPARE(app->log()->log_view()->document()->blockCount(), 5000);
        app->log()->append_log_direct(QStringLiteral("b5000"));
        const QStringList lines = view_lines(*app);
        QCOMPARE(lines.size(), 5000);
        QCOMPARE(lines.first(), QStringLiteral("b1"));
        QCOMPARE(lines.last(), QStringLiteral("b5000"));
    }

    // The window's own lines come after every worker line offered before them, however many wait.
    void direct_line_after_buffered_lines()
    {
        // 450 lines are more than two batches of 200, so a direct line that wrote out just one
        // batch first would land among them.
        const QStringList worker_lines = numbered(QStringLiteral("worker "), 0, 450);
        for (const QString &line : worker_lines)
            app->log()->append_log(detail(line));
        // An empty direct line is a line of its own and appears as an empty string between the
        // worker lines and "Completed.".
        app->log()->append_log_direct(QString());
        app->log()->append_log_direct(QStringLiteral("Completed."));
        QVERIFY(log->buffered_lines().isEmpty());
        const QStringList expected = worker_lines + QStringList({QString(), QStringLiteral("Completed.")});
        QCOMPARE(view_lines(*app), expected);

        // Nothing is left to come after the finish line.
        QTest::qWait(120);
        QCOMPARE(view_lines(*app).last(), QStringLiteral("Completed."));
    }

    // A run that takes a while tells the time left on the bar while it goes, and not once it is over.
    void time_left_goes_with_the_run()
    {
        LogPanel *log = app->log();
        log->start_log_session(QStringLiteral("Generating preview..."));
        log->update_progress(10);
        QCOMPARE(log->progress_bar()->format(), QStringLiteral("%p%"));
        // Waits 100 ms past the point from which an estimate is shown; the reading at 10 % came
        // too early for one, so the format was still plain.
        QTest::qWait(int(LogPanel::TIME_LEFT_AFTER_S * 1000) + 100);
        log->update_progress(50);
        QVERIFY2(log->progress_bar()->format().contains(QStringLiteral(" s left")),
            qPrintable(log->progress_bar()->format()));
        log->update_progress(100);
        QCOMPARE(log->progress_bar()->format(), QStringLiteral("%p%"));
    }

    void session_start_and_end()
    {
        // Still in the buffer when the new session starts. It is not among the five lines expected
        // below, so starting a session drops what waits from before.
        app->log()->append_log(detail(QStringLiteral("left over from the last run")));
        app->log()->start_log_session(QStringLiteral("Generating preview..."));
        app->log()->append_log(detail(QStringLiteral("working")));
        app->log()->append_log_session_end();
        // Read without flush_all(): ending the session has to bring "working" to the view before
        // it adds the closing time stamp.
        const QStringList lines = view_lines(*app);
        // Checks the shape of the stamp, not the time it tells.
        static const QRegularExpression stamp(QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]$)"));
        QCOMPARE(lines.size(), 5);
        QVERIFY2(stamp.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QCOMPARE(lines.mid(1, 3), QStringList({QStringLiteral("Generating preview..."), SEPARATOR,
                                      QStringLiteral("working")}));
        QVERIFY2(stamp.match(lines[4]).hasMatch(), qPrintable(lines[4]));
    }

    void status_lines_data()
    {
        QTest::addColumn<int>("processed");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("status");
        QTest::newRow("one of three") << 1 << 3 << "Renaming: 1 of 3 files (33%)";
        // A total of zero must give 0 % and not a division by zero.
        QTest::newRow("nothing of nothing") << 0 << 0 << "Renaming: 0 of 0 files (0%)";
        // In floating point 29 / 100 * 100 is 28.999999999999996, which truncates to 28.
        QTest::newRow("29 of 100 truncates") << 29 << 100 << "Renaming: 29 of 100 files (28%)";
        QTest::newRow("all") << 7 << 7 << "Renaming: 7 of 7 files (100%)";
    }

    void status_lines()
    {
        QFETCH(int, processed);
        QFETCH(int, total);
        QFETCH(QString, status);
        // Forgets the percentage shown last, so that a row following within 0.12 s of another is
        // not swallowed by the throttle.
        LogPanelTestPeer::last_status_percent(*log).reset();
        app->log()->update_status(processed, total);
        QCOMPARE(app->statusBar()->currentMessage(), status);
    }

    // The same percentage within 0.12 s shows once; a new percentage, 0.12 s later, or 100 % show again.
    void status_throttle()
    {
        LogPanelTestPeer::last_status_percent(*log).reset();
        LogPanelTestPeer::last_undo_status_percent(*log).reset();
        app->log()->update_status(10, 1000);
        // 10 and 11 of 1000 both come to 1 %, so the second call leaves the message at 10.
        app->log()->update_status(11, 1000);
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Renaming: 10 of %1 files (1%)").arg(QLocale().toString(1000)));
        app->log()->update_status(20, 1000);
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Renaming: 20 of %1 files (2%)").arg(QLocale().toString(1000)));
        // Moves the remembered time 0.13 s back instead of waiting, just past the 0.12 s limit.
        LogPanelTestPeer::last_status_t(*log) -= 0.13;
        app->log()->update_status(21, 1000);
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Renaming: 21 of %1 files (2%)").arg(QLocale().toString(1000)));
        app->log()->update_status(1000, 1000);
        // Comes at once after another 100 % and still shows; the count may exceed the total, while
        // the percentage stops at 100.
        app->log()->update_status(1001, 1000);
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Renaming: %1 of %2 files (100%)").arg(QLocale().toString(1001), QLocale().toString(1000)));

        // The undo line remembers its own time and percentage.
        app->log()->update_undo_status(21, 1000);
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Recovering: 21 of %1 files (2%)").arg(QLocale().toString(1000)));
        app->log()->update_undo_status(22, 1000);
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Recovering: 21 of %1 files (2%)").arg(QLocale().toString(1000)));
    }

    // Once a rename counts its files, the bar's fill is the share its label counts, from empty: the
    // reading before (up to 85 %) and the engine's own percentages after it never show through.
    void bar_fill_follows_the_count_data()
    {
        // The fill is the truncated share: 272 of 3022 is 9.0007 %, so 9, and 2116 of 3022 is
        // 70.02 %, so 70.
        QTest::addColumn<int>("processed");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("fill");
        QTest::newRow("first steps") << 272 << 3022 << 9;
        QTest::newRow("two thirds") << 2116 << 3022 << 70;
        QTest::newRow("the last") << 3022 << 3022 << 100;
    }

    void bar_fill_follows_the_count()
    {
        QFETCH(int, processed);
        QFETCH(int, total);
        QFETCH(int, fill);
        QProgressBar *bar = app->log()->progress_bar();
        app->log()->start_log_session(QStringLiteral("Processing media files..."));
        app->log()->update_progress(0);
        app->log()->update_progress(85);
        QCOMPARE(bar->value(), 85);
        LogPanelTestPeer::last_status_percent(*log).reset();
        app->log()->update_status(1, total);
        // 1 of 3022 is 0.03 %, so the bar falls from 85 back to 0 when the counting starts.
        QCOMPARE(bar->value(), 0);
        app->log()->update_status(processed, total);
        // Arrives after counting has begun, so the bar must keep the fill from update_status().
        app->log()->update_progress(93);
        QCOMPARE(bar->value(), fill);
        QVERIFY2(bar->text().startsWith(QStringLiteral("%1 of %2").arg(QLocale().toString(processed), QLocale().toString(total))),
            qPrintable(bar->text()));
        // The next run starts from an empty bar again.
        app->log()->update_progress(0);
        // The 0 just before ended the counting, so plain percentages move the bar again.
        app->log()->update_progress(40);
        QCOMPARE(bar->value(), 40);
    }

    void clear_then_copy()
    {
        app->log()->append_log_direct(QStringLiteral("old"));
        for (const QString &line : numbered(QStringLiteral("pending "), 0, 300))
            app->log()->append_log(detail(line));
        // Refreshes which buttons are enabled; a click on a disabled button would do nothing.
        Peer::update_controls(*app);
        QVERIFY(app->log()->clear_button()->isEnabled());
        QTest::mouseClick(app->log()->clear_button(), Qt::LeftButton);
        QCOMPARE(view_lines(*app), QStringList({QStringLiteral("Log cleared"), SEPARATOR}));
        QTest::qWait(120); // past a flush tick: nothing buffered comes back
        QCOMPARE(view_lines(*app), QStringList({QStringLiteral("Log cleared"), SEPARATOR}));

        QTest::mouseClick(app->log()->copy_button(), Qt::LeftButton);
        // Copied text has no line break after the last line, unlike the saved file, which ends
        // with one.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Log cleared\n") + SEPARATOR);
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Log copied to clipboard"));
    }

    void copy_or_save_empty_log_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("copy") << false;
        QTest::newRow("save") << true;
    }

    // An empty log says so and opens no file dialog.
    void copy_or_save_empty_log()
    {
        QFETCH(bool, save);
        int dialogs = 0;
        app->dialogs().save_file_dialog = [&dialogs](const QString &, const QString &, const QString &) {
            ++dialogs;
            return FileDialogs::SaveAnswer{};
        };
        MessageBoxAnswerer answers;
        answers.plan({QMessageBox::Ok});
        // Both paths must stop at the same notice; the counter in the hook shows whether a file
        // dialog was asked for.
        save ? app->log()->save_log() : app->log()->copy_log_to_clipboard();
        QCOMPARE(answers.shown(), QStringList{QStringLiteral("Notice|Log is empty.")});
        QCOMPARE(dialogs, 0);
    }

    void save_log()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("kept.txt"));
        // Longer than the log, so that an overwrite which did not cut the file would leave a
        // visible tail.
        write_file(target, "earlier content that is longer than the log");
        app->log()->append_log_direct(QStringLiteral("first"));
        app->log()->append_log_direct(QStringLiteral("第二行 ✅"));

        QString asked_title, asked_name, asked_filters;
        // The hook reads this by reference on each call, so one lambda serves three steps: empty
        // for cancel, then the target, then a path in a missing folder.
        QString answer;
        app->dialogs().save_file_dialog = [&](const QString &title, const QString &proposed, const QString &filters) {
            asked_title = title;
            asked_name = proposed;
            asked_filters = filters;
            return FileDialogs::SaveAnswer{answer, QString()};
        };

        // Cancelled: nothing written, no message.
        MessageBoxAnswerer answers;
        app->log()->save_log();
        QCOMPARE(asked_title, QStringLiteral("Save Log"));
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^rename_log_\d{8}_\d{6}\.txt$)")).match(asked_name).hasMatch(),
            qPrintable(asked_name));
        QCOMPARE(asked_filters, QStringLiteral("Text Files (*.txt);;All Files (*)"));
        QCOMPARE(read_all(target), QByteArray("earlier content that is longer than the log"));
        QVERIFY(answers.shown().isEmpty());

        // Saved: the earlier content replaced, UTF-8 without a byte-order mark.
        answer = target;
        answers.plan({QMessageBox::Ok});
        app->log()->save_log();
        // Retries, so the notice may also appear after save_log() has returned.
        QTRY_COMPARE(answers.shown(), QStringList{QStringLiteral("Success|Saved to:\n") + target});
        QCOMPARE(read_all(target), QStringLiteral("first\n第二行 ✅\n").toUtf8());

        // A folder that does not exist: an error, and no file appears.
        answer = dir.filePath(QStringLiteral("missing/log.txt"));
        answers.plan({QMessageBox::Ok});
        app->log()->save_log();
        // The answerer keeps its list over the whole test, so the error is the second entry after
        // the success notice.
        QTRY_COMPARE(answers.shown().size(), 2);
        QVERIFY2(answers.shown().last().startsWith(QStringLiteral("Error|Failed to save:\n")), qPrintable(answers.shown().last()));
        QVERIFY(!QFileInfo::exists(answer));
    }

    // The platform is an argument, so the line-break rules of all three can be checked on one
    // machine. A final break is added too: "a\nb" ends with one although the text does not.
    void saved_line_breaks()
    {
        QCOMPARE(saved_log_bytes(QStringLiteral("a\nb"), OsPlatform::Windows), QByteArray("a\r\nb\r\n"));
        QCOMPARE(saved_log_bytes(QStringLiteral("a\nb"), OsPlatform::MacOS), QByteArray("a\nb\n"));
        QCOMPARE(saved_log_bytes(QStringLiteral("a\nb"), OsPlatform::Other), QByteArray("a\nb\n"));
    }

    void verbose_switch_is_a_setting()
    {
        // The flag may still be set from earlier tests, so it starts from a known value.
        Peer::config_dirty(*app) = false;
        // A stored value shown in the switch is no change of the user's.
        app->log()->set_verbose(!app->log()->is_verbose());
        QVERIFY(!Peer::config_dirty(*app));
        app->log()->verbose_check()->toggle();
        QVERIFY(Peer::config_dirty(*app));
        QCOMPARE(app->settings().log_detail, app->log()->is_verbose());
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Log detail toggled"));
    }
};

// The class has Q_OBJECT and is declared in a .cpp file, so its moc output must be included after
// it.
QTEST_MAIN(TestLogProgressPanel)
#include "test_log_progress_panel.moc"
