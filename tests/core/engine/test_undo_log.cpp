/*
 * Exercises the undo log, a file of JSON lines that records each rename so that it can be reversed
 * later. Some cases drive UndoLogManager through prepare, append_record, finalize and close and
 * then check the bytes, the callbacks and the sync count. Others write log text by hand and check
 * what load_actions, read_log and read_log_summary make of it. The clock override, the environment
 * variables and the file-size limit belong to the whole process, so a case that changes one puts
 * it back before the next case runs.
 */
#include "engine/recovery_logs.h"
#include "engine/undo_log.h"

#include "test_support.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>


// QtTest runs the private slots as cases, in the order they are declared. A slot whose name ends
// in _data is not a case: it fills the table of rows for the slot of the same name, which then
// runs once per row and reads its columns with QFETCH. The column names and types in both must
// agree.
class TestUndoLog : public QObject
{
    Q_OBJECT

private:
    // The folder that isolate_home returned. Log folders given as relative paths, and the default
    // one, are expected directly under it.
    QString m_home;

private slots:
    // QtTest calls this once before the first case, so every manager built below already sees the
    // isolated home.
    void initTestCase()
    {
        m_home = isolate_home();
        // A manager takes its flush settings from these variables, so values set in the calling
        // shell would otherwise reach the cases that build one without setting them.
        qunsetenv("RENAME_MEDIA_UNDO_FLUSH_EVERY");
        qunsetenv("RENAME_MEDIA_UNDO_FLUSH_INTERVAL");
    }

    void json_line_data()
    {
        QTest::addColumn<QString>("old_path");
        QTest::addColumn<QString>("new_path");
        QTest::addColumn<QByteArray>("expected");
        // The expected bytes also fix the layout: a space after each colon and comma, and the
        // members in the order type, old, new.
        QTest::newRow("windows path, backslashes doubled")
            << QStringLiteral("C:\\Photos\\Paris\\IMG_1001.HEIC")
            << QStringLiteral("C:\\Photos\\Paris\\2016-08-16___001___Paris___08.22.31__IMG_1001.HEIC")
            << QByteArray("{\"type\": \"rename\", \"old\": \"C:\\\\Photos\\\\Paris\\\\IMG_1001.HEIC\", \"new\": "
                          "\"C:\\\\Photos\\\\Paris\\\\2016-08-16___001___Paris___08.22.31__IMG_1001.HEIC\"}");
        QTest::newRow("chinese folder written as itself")
            << QStringLiteral("/照片/巴黎_旅行/IMG_1.JPG") << QStringLiteral("/照片/巴黎_旅行/2016 😀.JPG")
            << QString::fromUtf8("{\"type\": \"rename\", \"old\": \"/照片/巴黎_旅行/IMG_1.JPG\", \"new\": \"/照片/巴黎_旅行/2016 😀.JPG\"}")
                   .toUtf8();
        QTest::newRow("quotes and control characters escaped")
            << QStringLiteral("/a/\"q\"\t\n\x01.jpg") << QStringLiteral("/a/\x7f\r\b\f.jpg")
            << QByteArray("{\"type\": \"rename\", \"old\": \"/a/\\\"q\\\"\\t\\n\\u0001.jpg\", \"new\": \"/a/" "\x7f"
                          "\\r\\b\\f.jpg\"}");
    }

    void json_line()
    {
        QFETCH(QString, old_path);
        QFETCH(QString, new_path);
        QFETCH(QByteArray, expected);
        // The line comes back without a newline at its end; code that builds a whole log from such
        // lines, as further down, adds it itself.
        QCOMPARE(undo_log_json_line(undo_log_rename_record(old_path, new_path)), expected);
    }

    // The file holds exactly the records' lines, no byte-order mark, and reads back unchanged.
    void file_text_and_round_trip()
    {
        QStringList ready;
        QStringList lines;
        UndoLogManager manager(
            [&](const LogEvent &l) { lines << l.text(); }, [&](const QString &p) { ready << p; });
        // The 250 ms matter: the file name keeps whole seconds, while the run record must keep the
        // milliseconds.
        engine::set_undo_log_clock([] { return QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 250), Qt::UTC); });
        // The result is held until the clock is back to normal. A failing QVERIFY returns from the
        // function at once, and the fixed time would then leak into later cases.
        const bool prepared = manager.prepare();
        engine::set_undo_log_clock(nullptr);
        QVERIFY(prepared);
        const QString path = manager.path();
        // The second callback receives the path exactly once, when the log has been prepared.
        QCOMPARE(ready, QStringList{path});
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(m_home).filePath(QStringLiteral("vellamorine_recovery")));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("rename_undo_20240501_093015.jsonl"));

        const ActionPair step{QStringLiteral("/照片/巴黎/IMG_1.HEIC"), QStringLiteral("/照片/巴黎/2016___001.HEIC")};
        manager.append_record(undo_log_rename_record(step.first, step.second));
        // The three arguments come out as error_count 0, rolled_back false and ops_count 1 in the
        // closing line compared below.
        manager.finalize(undo_log_meta_members(0, false, 1));
        manager.close();
        // The first callback carries messages for the user; a run without trouble has to stay
        // silent.
        QVERIFY(lines.isEmpty());

        // The run record names the process writing the log (an undo tells a run still going on by it).
        const QByteArray expected = QStringLiteral("{\"type\": \"run\", \"started\": \"2024-05-01T09:30:15.250Z\", "
                                                   "\"pid\": %1}\n"
                                                   "{\"type\": \"rename\", \"old\": \"/照片/巴黎/IMG_1.HEIC\", "
                                                   "\"new\": \"/照片/巴黎/2016___001.HEIC\"}\n"
                                                   "{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 1, "
                                                   "\"type\": \"meta\"}\n")
                                        .arg(QCoreApplication::applicationPid())
                                        .toUtf8();
        QCOMPARE(read_all(path), expected);
        QCOMPARE(UndoLogManager::load_actions(path), ActionList{step});
        const UndoLogContents contents = UndoLogManager::read_log(path);
        // A start time equal to the millisecond can come only from the run record, since the file
        // name ends at 093015.
        QCOMPARE(contents.started, QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 250), Qt::UTC));
        // Completed needs the closing record with no errors; the same log without that line would
        // read as Stopped, as the rows of read_log_state_data show.
        QCOMPARE(contents.state, UndoLogState::Completed);
        QCOMPARE(contents.run_pid, QCoreApplication::applicationPid());
    }

    void custom_folder_and_prefix()
    {
        // Both callbacks are empty here, so the manager has to work without anyone listening. The
        // nested relative folder does not exist beforehand in this case, and prepare has to create
        // it.
        UndoLogManager manager({}, {}, QStringLiteral("logs/undo"), QStringLiteral("mine_"));
        QVERIFY(manager.prepare());
        QCOMPARE(QFileInfo(manager.path()).absolutePath(), QDir(m_home).filePath(QStringLiteral("logs/undo")));
        QVERIFY(QFileInfo(manager.path()).fileName().startsWith(QStringLiteral("mine_")));
    }

    // Runs that start in the same second each get a log of their own; a name taken by anything is
    // never opened, and the latest log is the run that started last.
    void same_second_gets_own_file()
    {
        const QString folder = QDir(m_home).filePath(QStringLiteral("same_second"));
        // This is a valid rename record on purpose: a run that appended to the taken file would
        // load one step too many below, and the file's bytes would differ at the end.
        const QByteArray earlier = "{\"type\": \"rename\", \"old\": \"/p/a\", \"new\": \"/p/b\"}\n";
        const QString taken = write_file(QDir(folder).filePath(QStringLiteral("rename_undo_20240501_093015.jsonl")), earlier);
        engine::set_undo_log_clock([] { return QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15)); });
        // A guard is used since the checks in the loop return from the function when they fail,
        // and the clock must be reset on that path too.
        const auto restore_clock = qScopeGuard([] { engine::set_undo_log_clock(nullptr); });
        QStringList paths;
        // Each manager is destroyed at the end of its pass, so the names must stay distinct
        // because the files exist and not because they are held open.
        for (int run = 0; run < 3; ++run) {
            UndoLogManager manager({}, {}, QStringLiteral("same_second"));
            QVERIFY(manager.prepare());
            manager.append_record(undo_log_rename_record(QStringLiteral("/p/%1").arg(run), QStringLiteral("/p/n%1").arg(run)));
            paths << QFileInfo(manager.path()).fileName();
            // The log is read while its manager is still open and before any closing record, so
            // the step must already be in the file. Exactly one step shows that the runs do not
            // share a file.
            QCOMPARE(UndoLogManager::load_actions(manager.path()),
                     (ActionList{{QStringLiteral("/p/%1").arg(run), QStringLiteral("/p/n%1").arg(run)}}));
        }
        // The plain name is taken, so numbering starts at _2 and rises by one for each run.
        QCOMPARE(paths, (QStringList{QStringLiteral("rename_undo_20240501_093015_2.jsonl"),
                                     QStringLiteral("rename_undo_20240501_093015_3.jsonl"),
                                     QStringLiteral("rename_undo_20240501_093015_4.jsonl")}));
        QCOMPARE(read_all(taken), earlier);
        // The latest is the run that started last, whatever the files' modification times say.
        QFile last(QDir(folder).filePath(paths.at(2)));
        // Qt can set a file's times only while the file is open.
        QVERIFY(last.open(QIODevice::ReadWrite));
        // This makes the log with suffix _4 two days older on disk than its neighbours. A search
        // by modification time would then pick another one, whereas the order of the names still
        // gives _4.
        QVERIFY(last.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        last.close();
        QCOMPARE(QFileInfo(find_latest_undo_log_in_dir(folder, QStringLiteral("rename_undo_"))).fileName(), paths.at(2));
    }

    void prepare_failure()
    {
        // An ordinary file sits where the log folder should go, so creating the folder must fail
        // whatever rights the user running the tests has.
        write_file(QDir(m_home).filePath(QStringLiteral("occupied")), "not a folder");
        QStringList lines;
        QStringList ready;
        UndoLogManager manager([&](const LogEvent &l) { lines << l.text(); },
            [&](const QString &p) { ready << p; }, QStringLiteral("occupied"));
        QVERIFY(!manager.prepare());
        // After a failed prepare there is no path and the ready callback has not run, so a caller
        // cannot take the log for usable.
        QVERIFY(manager.path().isEmpty());
        QVERIFY(ready.isEmpty());
        // The run that asked names the failure; the manager keeps the reason for it.
        QVERIFY(lines.isEmpty());
        QVERIFY2(manager.prepare_error().startsWith(QStringLiteral("cannot create folder ")),
            qPrintable(manager.prepare_error()));
        manager.append_record(undo_log_rename_record(QStringLiteral("/a"), QStringLiteral("/b"))); // no file: no-op
        // Closing a run that has no log file must be as harmless as appending to one.
        manager.finalize(undo_log_meta_members(0, false, 0));
    }

    // A write that fails is reported once; the manager drops the file and later records quietly.
    void write_failure_reported_once()
    {
        QStringList lines;
        UndoLogManager manager(
            [&](const LogEvent &l) { lines << l.text(); }, {}, QStringLiteral("full_disk"));
        // Prepare has to come before the limit is lowered: it writes the run record, whose end
        // then serves as the limit.
        QVERIFY(manager.prepare());
        // A file-size limit at the run record's end: every later write fails as on a full disk.
        struct rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. With the signal
        // ignored, the write fails with EFBIG and the manager gets to handle it.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Starting from the saved values keeps the hard limit unchanged, so the guard below may
        // raise the soft limit again without special rights.
        struct rlimit limit = saved;
        limit.rlim_cur = rlim_t(QFileInfo(manager.path()).size());
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        // The limit holds for every file the process writes, and later cases write logs of about 3
        // MB, so it must be lifted even when a check fails midway.
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, old_handler);
        });
        for (int i = 0; i < 3; ++i) {
            // Every step is refused with the reason, so the caller never makes it.
            QString error;
            QVERIFY(!manager.append_record(undo_log_rename_record(QStringLiteral("/a"), QStringLiteral("/b")), &error));
            // This is the system's text for EFBIG. It has to be given on the second and third
            // attempt as well, although the manager dropped the file after the first, so the
            // reason is kept.
            QCOMPARE(error, QStringLiteral("File too large"));
        }
        manager.finalize(undo_log_meta_members(0, false, 3));
        manager.close();
        // Three refused records, the closing record and close together produce a single message.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("⚠️ Writing the undo log failed: ")),
            qPrintable(lines.first()));
    }

    // An undo appends its progress to the log it replays; a line cut by a crash stays apart, and
    // the log keeps its modification time (the newest log is the newest run's).
    void resume_appends_after_a_cut_line()
    {
        QTemporaryDir dir;
        const QByteArray r1 = "{\"type\": \"rename\", \"old\": \"/p/a.jpg\", \"new\": \"/p/A1.jpg\"}\n";
        // The second line stops inside its type and has no newline, as after a crash in the middle
        // of a write.
        const QString path = write_file(dir.filePath(QStringLiteral("cut.jsonl")), r1 + "{\"type\": \"ren");
        // Three days back is far enough that any write which refreshed the time would show.
        const QDateTime modified = QDateTime::currentDateTime().addDays(-3);
        {
            // The inner block closes the file before the manager opens it, so no second handle is
            // left on the log.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        QStringList ready;
        UndoLogManager manager({}, [&](const QString &p) { ready << p; });
        QVERIFY(manager.resume(path));
        QVERIFY(manager.append_record(undo_log_undo_record(QStringLiteral("/p/a.jpg"), QStringLiteral("/p/A1.jpg"))));
        manager.close();
        // Resuming does not announce a new log, unlike prepare.
        QVERIFY(ready.isEmpty());
        // Checked after close, since the writing must be over for the time to be final. Whole
        // seconds are compared because a file system may store fewer fractions than QDateTime
        // holds.
        QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), modified.toSecsSinceEpoch());
        // The resumed log gains a newline right after the cut text. Without it the undo record
        // would join the fragment and both would be unreadable; now only the fragment is lost.
        QCOMPARE(read_all(path), r1 + "{\"type\": \"ren\n{\"type\": \"undo\", \"old\": \"/p/a.jpg\", \"new\": \"/p/A1.jpg\"}\n");
        QString error;
        // A missing file is an error for resume, with the reason passed back through the second
        // argument.
        QVERIFY(!manager.resume(dir.filePath(QStringLiteral("missing.jsonl")), &error));
        QVERIFY(!error.isEmpty());
    }

    // The count is held within 1 to 1000 with 10 as the default, the interval within 0 to 5 with
    // 0.2 as the default. A number out of range moves to the nearest bound, while text that is not
    // a number gives the default.
    void flush_settings_data()
    {
        QTest::addColumn<QString>("every_text");
        QTest::addColumn<QString>("interval_text");
        QTest::addColumn<int>("every");
        QTest::addColumn<double>("interval");
        QTest::newRow("unset") << QString() << QString() << 10 << 0.2;
        QTest::newRow("one, zero") << QStringLiteral("1") << QStringLiteral("0") << 1 << 0.0;
        QTest::newRow("above range") << QStringLiteral("5000") << QStringLiteral("9") << 1000 << 5.0;
        QTest::newRow("not numbers") << QStringLiteral("abc") << QStringLiteral("abc") << 10 << 0.2;
        QTest::newRow("below range") << QStringLiteral("-4") << QStringLiteral("-1.5") << 1 << 0.0;
        // The two settings are parsed differently: 2.5 is no whole number, so the count falls back
        // to 10, while the interval accepts decimals and spaces around them and gives 0.75.
        QTest::newRow("decimal count is not whole") << QStringLiteral("2.5") << QStringLiteral(" 0.75 ") << 10 << 0.75;
        // The count here does not fit in 64 bits. It still counts as a number above the range and
        // gives 1000, not the default 10 that a plain failed conversion would lead to.
        QTest::newRow("huge whole number") << QStringLiteral("99999999999999999999999") << QStringLiteral("1e9")
                                           << 1000 << 5.0;
    }

    void flush_settings()
    {
        QFETCH(QString, every_text);
        QFETCH(QString, interval_text);
        QFETCH(int, every);
        QFETCH(double, interval);
        qputenv("RENAME_MEDIA_UNDO_FLUSH_EVERY", every_text.toUtf8());
        qputenv("RENAME_MEDIA_UNDO_FLUSH_INTERVAL", interval_text.toUtf8());
        // The settings are read during construction, so the variables can be removed before the
        // checks. Removing them first also keeps a failed check from leaving them set.
        const UndoLogManager manager;
        qunsetenv("RENAME_MEDIA_UNDO_FLUSH_EVERY");
        qunsetenv("RENAME_MEDIA_UNDO_FLUSH_INTERVAL");
        QCOMPARE(manager.flush_every(), every);
        QCOMPARE(manager.flush_interval(), interval);
    }

    // The count setting decides when the file is forced to disk; the closing record always forces
    // it. Every record is readable from the file at once, forced or not.
    void forced_to_disk_data()
    {
        QTest::addColumn<QString>("every_text");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("syncs_before_close");
        QTest::newRow("every record") << QStringLiteral("1") << 5 << 5;
        // With ten records the file is synced after the third, sixth and ninth, giving 3. The
        // tenth waits for the closing record.
        QTest::newRow("every third") << QStringLiteral("3") << 10 << 3;
        QTest::newRow("never by count") << QStringLiteral("1000") << 10 << 0;
    }

    void forced_to_disk()
    {
        QFETCH(QString, every_text);
        QFETCH(int, records);
        QFETCH(int, syncs_before_close);
        qputenv("RENAME_MEDIA_UNDO_FLUSH_EVERY", every_text.toUtf8());
        // An interval of 0 switches off syncing by time, so the number of syncs depends on the
        // count alone and not on how fast the machine is.
        qputenv("RENAME_MEDIA_UNDO_FLUSH_INTERVAL", "0");
        UndoLogManager manager({}, {}, QStringLiteral("syncs"));
        qunsetenv("RENAME_MEDIA_UNDO_FLUSH_EVERY");
        qunsetenv("RENAME_MEDIA_UNDO_FLUSH_INTERVAL");
        QVERIFY(manager.prepare());
        // Steps are counted here, and the run record written by prepare is not one. Measuring the
        // start value keeps the loop's check about the growth per record.
        const int lines_before = UndoLogManager::load_actions(manager.path()).size();
        for (int i = 0; i < records; ++i) {
            manager.append_record(undo_log_rename_record(QStringLiteral("/o%1").arg(i), QStringLiteral("/n%1").arg(i)));
            // Reading through a separate open of the file shows that each record has left the
            // manager's own buffer, even in the row where no sync happens before the end.
            QCOMPARE(UndoLogManager::load_actions(manager.path()).size(), lines_before + i + 1);
        }
        QCOMPARE(manager.forced_syncs(), syncs_before_close);
        manager.finalize(undo_log_meta_members(0, false, records));
        // The closing record adds exactly one sync, also when the count had just been reached:
        // with a sync for every record, 5 becomes 6.
        QCOMPARE(manager.forced_syncs(), syncs_before_close + 1);
    }

    void load_actions_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<ActionList>("expected");
        const QByteArray r1 = "{\"type\": \"rename\", \"old\": \"/p/a.jpg\", \"new\": \"/p/A1.jpg\"}";
        const QByteArray r2 = "{\"type\": \"rename\", \"old\": \"/p/b.jpg\", \"new\": \"/p/B1.jpg\"}";
        const ActionList both = {{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/A1.jpg")},
                                 {QStringLiteral("/p/b.jpg"), QStringLiteral("/p/B1.jpg")}};
        const ActionList first = {both.first()};
        const QByteArray meta_true = "{\"error_count\": 1, \"rolled_back\": true, \"ops_count\": 2, \"type\": \"meta\"}";
        const QByteArray meta_false = "{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 2, \"type\": \"meta\"}";

        QTest::newRow("complete run") << r1 + "\n" + r2 + "\n" + meta_false + "\n" << both;
        // The steps are still in the file, but rolled_back says they were reversed already, so
        // offering them again would be wrong.
        QTest::newRow("rolled back gives nothing") << r1 + "\n" + r2 + "\n" + meta_true + "\n" << ActionList();
        QTest::newRow("no closing record") << r1 + "\n" + r2 + "\n" << both;
        // The last closing record decides for the whole file, so r1 comes back too although the
        // first closing record said it was rolled back.
        QTest::newRow("later closing record overrides") << r1 + "\n" + meta_true + "\n" + r2 + "\n" + meta_false + "\n"
                                                        << both;
        // The value is the text "yes" and not a JSON true, and it still counts as set.
        QTest::newRow("rolled_back taken as a flag") << r1 + "\n" + "{\"type\": \"meta\", \"rolled_back\": \"yes\"}" + "\n"
                                                     << ActionList();
        QTest::newRow("only a closing record") << QByteArray("{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 0, \"type\": \"meta\"}" "\n")
                                               << ActionList();
        // The first 30 bytes of r2 end before its old path is complete, so the line is no valid
        // JSON and just r1 is left.
        QTest::newRow("cut-off last line") << r1 + "\n" + r2.left(30) << first;
        // Three kinds of bad line stand between the steps: an unfinished object, an array and a
        // bare string. The last two are valid JSON but no records, and none of them may stop the
        // reading before r2.
        QTest::newRow("invalid json between") << r1 + "\n{\"type\": \"rename\", \"old\": \n[1, 2]\n\"text\"\n" + r2 + "\n"
                                              << both;
        // Four records follow r1 and each is passed over for its own reason: an empty new name, no
        // old name, a type other than rename, and an old name that is a number.
        QTest::newRow("empty new, missing old, other types")
            << r1 + "\n" + "{\"type\": \"rename\", \"old\": \"/p/x.jpg\", \"new\": \"\"}" + "\n"
                   + "{\"type\": \"rename\", \"new\": \"/p/y.jpg\"}" + "\n" + "{\"type\": \"copy\", \"old\": \"/a\", \"new\": \"/b\"}"
                   + "\n" + "{\"type\": \"rename\", \"old\": 5, \"new\": \"/p/z\"}" + "\n"
            << first;
        QTest::newRow("crlf, blank lines and spaces") << "\r\n  " + r1 + "  \r\n\r\n" + r2 + "\r\n" << both;
        // Read line by line: a damaged line costs only its own step.
        QTest::newRow("invalid utf-8 inside") << r1 + "\n" + QByteArray("{\"type\": \"rename\", \"old\": \"/p/") + "\xff\xfe"
                                                     + "\", \"new\": \"/p/q\"}" + "\n" + r2 + "\n"
                                              << both;
        // Each of these characters takes three bytes in UTF-8, so dropping one byte leaves the
        // text ending inside the last character.
        QTest::newRow("cut inside a character on the last line")
            << r1 + "\n" + QString::fromUtf8("{\"type\": \"rename\", \"old\": \"/照片").toUtf8().chopped(1) << first;
        QTest::newRow("empty file") << QByteArray() << ActionList();
        // An undo's progress: it reached r2 (maybe without reversing it), so r2 and r1 remain;
        // after it reached r1 only r1 remains, to be checked once more.
        const QByteArray u1 = "{\"type\": \"undo\", \"old\": \"/p/a.jpg\", \"new\": \"/p/A1.jpg\"}";
        const QByteArray u2 = "{\"type\": \"undo\", \"old\": \"/p/b.jpg\", \"new\": \"/p/B1.jpg\"}";
        // An undo walks from the last step to the first and its record marks a step as reached,
        // not as reversed. That is why r2 is still returned after u2.
        QTest::newRow("undo reached the last step") << r1 + "\n" + r2 + "\n" + meta_false + "\n" + u2 + "\n" << both;
        QTest::newRow("undo reached the first step") << r1 + "\n" + r2 + "\n" + u2 + "\n" + u1 + "\n" << first;
        // The second undo begins again at r2 because the first may have been cut there. Repeated
        // records must not move the position further than r1.
        QTest::newRow("second undo after a cut") << r1 + "\n" + r2 + "\n" + u2 + "\n" + u2 + "\n" + u1 + "\n" + u1 + "\n"
                                                 << first;
        // A run rolled back, then a second run within the same second continued its file: the
        // rollback's progress covers only the first run's steps.
        QTest::newRow("rollback, then a run in the same file")
            << r1 + "\n" + u1 + "\n" + meta_true + "\n" + r2 + "\n" + meta_false + "\n" << both;
        // The record names paths that no step has, so it does not shorten the list.
        QTest::newRow("undo record of no step") << r1 + "\n" + r2 + "\n"
                + "{\"type\": \"undo\", \"old\": \"/p/c.jpg\", \"new\": \"/p/C1.jpg\"}\n" << both;
        const ActionList chinese = {{QStringLiteral("/照片/巴黎_旅行/IMG.HEIC"), QStringLiteral("/照片/巴黎_旅行/新.HEIC")}};
        QTest::newRow("chinese paths")
            << QString::fromUtf8("{\"type\": \"rename\", \"old\": \"/照片/巴黎_旅行/IMG.HEIC\", \"new\": \"/照片/巴黎_旅行/新.HEIC\"}").toUtf8()
            << chinese;
    }

    void load_actions()
    {
        QFETCH(QByteArray, content);
        QFETCH(ActionList, expected);
        QTemporaryDir dir;
        const QString path = write_file(dir.filePath(QStringLiteral("log.jsonl")), content);
        QCOMPARE(UndoLogManager::load_actions(path), expected);
    }

    // The run's state, what is left to undo and the damaged lines, from the log alone.
    void read_log_state_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<UndoLogState>("state");
        QTest::addColumn<ActionList>("remaining");
        QTest::addColumn<int>("damaged");
        // The start time carries an offset from UTC and there is no pid, so reading must cope with
        // a run record that lacks one.
        const QByteArray run = "{\"type\": \"run\", \"started\": \"2024-05-01T09:30:15.000+02:00\"}\n";
        const QByteArray r1 = "{\"type\": \"rename\", \"old\": \"/p/a.jpg\", \"new\": \"/p/A1.jpg\", \"dev\": 1, \"ino\": 11}\n";
        const QByteArray r2 = "{\"type\": \"rename\", \"old\": \"/p/b.jpg\", \"new\": \"/p/B1.jpg\", \"dev\": 1, \"ino\": 12}\n";
        const QByteArray u1 = "{\"type\": \"undo\", \"old\": \"/p/a.jpg\", \"new\": \"/p/A1.jpg\"}\n";
        const QByteArray u2 = "{\"type\": \"undo\", \"old\": \"/p/b.jpg\", \"new\": \"/p/B1.jpg\"}\n";
        // Written after the walk, this names a step that could not be reversed and puts it back
        // among those remaining.
        const QByteArray kept1 = "{\"type\": \"undo_skipped\", \"old\": \"/p/a.jpg\", \"new\": \"/p/A1.jpg\", \"reason\": \"x\"}\n";
        const QByteArray rollback = "{\"type\": \"undo_begin\", \"kind\": \"rollback\"}\n";
        const QByteArray undo = "{\"type\": \"undo_begin\", \"kind\": \"undo\"}\n";
        const QByteArray end = "{\"type\": \"undo_end\"}\n";
        const QByteArray closed = "{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 2, \"type\": \"meta\"}\n";
        const ActionList both = {{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/A1.jpg")},
                                 {QStringLiteral("/p/b.jpg"), QStringLiteral("/p/B1.jpg")}};
        const ActionList first = {both.first()};

        QTest::newRow("completed") << run + r1 + r2 + closed << UndoLogState::Completed << both << 0;
        QTest::newRow("older shape: no run record, no identity")
            << QByteArray("{\"type\": \"rename\", \"old\": \"/p/a.jpg\", \"new\": \"/p/A1.jpg\"}\n") + closed
            << UndoLogState::Completed << first << 0;
        // Without a closing record the run counts as stopped, the same state as a closing record
        // with stopped set to true in the next row.
        QTest::newRow("cut short without a closing record") << run + r1 + r2 << UndoLogState::Stopped << both << 0;
        QTest::newRow("stopped by the user")
            << run + r1 + "{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 1, \"stopped\": true, \"type\": \"meta\"}\n"
            << UndoLogState::Stopped << first << 0;
        QTest::newRow("failed, not rolled back")
            << run + r1 + "{\"error_count\": 1, \"rolled_back\": false, \"ops_count\": 1, \"type\": \"meta\"}\n"
            << UndoLogState::Failed << first << 0;
        QTest::newRow("rolled back") << run + r1 + r2 + rollback + u2 + u1 + end
                + "{\"error_count\": 1, \"rolled_back\": true, \"ops_count\": 2, \"type\": \"meta\"}\n"
                                     << UndoLogState::RolledBack << ActionList() << 0;
        // The rollback could not reverse the first step: a later undo takes exactly that one.
        QTest::newRow("partly rolled back") << run + r1 + r2 + rollback + u2 + u1 + kept1 + end
                + "{\"error_count\": 1, \"rolled_back\": false, \"ops_count\": 2, \"partly_rolled_back\": true, "
                  "\"left_renamed\": 1, \"type\": \"meta\"}\n"
                                            << UndoLogState::PartlyRolledBack << first << 0;
        QTest::newRow("undone") << run + r1 + r2 + closed + undo + u2 + u1 + end << UndoLogState::Undone << ActionList() << 0;
        // There is no undo_end and the walk got as far as r2. As r2 may not have been reversed,
        // both steps remain.
        QTest::newRow("undo cut short") << run + r1 + r2 + closed + undo + u2 << UndoLogState::PartlyUndone << both << 0;
        QTest::newRow("undo left a step") << run + r1 + r2 + closed + undo + u2 + u1 + kept1 + end
                                          << UndoLogState::PartlyUndone << first << 0;
        // The second walk records just u1, since r1 was the one step left by the first. With no
        // skipped record after it nothing remains, and the state moves from PartlyUndone to
        // Undone.
        QTest::newRow("second undo took the step left")
            << run + r1 + r2 + closed + undo + u2 + u1 + kept1 + end + undo + u1 + end << UndoLogState::Undone
            << ActionList() << 0;
        QTest::newRow("a line with a NUL byte") << run + r1 + QByteArray("{\"type\": \"ren") + '\0' + "ame\"}\n" + r2 + closed
                                                << UndoLogState::Damaged << both << 1;
        // Here the cut line is followed by more of the log, so it counts as damage. The same 30
        // bytes at the very end of the file, in a row further down, are taken as a stop and count
        // as none.
        QTest::newRow("a line cut in the middle") << run + r1 + r2.left(30) + "\n" + closed << UndoLogState::Damaged << first << 1;
        QTest::newRow("a rename record without its new name")
            << run + r1 + "{\"type\": \"rename\", \"old\": \"/p/b.jpg\"}\n" + closed << UndoLogState::Damaged << first << 1;
        // The line is valid JSON of a little over 3 MB (3 << 20 filler bytes). It is refused for
        // its length alone, and reading must go on with r2 behind it.
        QTest::newRow("a line far too long") << run + r1 + "{\"x\": \"" + QByteArray(3 << 20, 'y') + "\"}\n" + r2 + closed
                                             << UndoLogState::Damaged << both << 1;
        // A stop cut the last line; the undo that resumed the log said so: nothing is damaged.
        QTest::newRow("cut by a stop, then undone") << run + r1 + r2.left(30) + "\n"
                + "{\"type\": \"undo_begin\", \"kind\": \"undo\", \"cut\": true}\n" + u1 + end
                                                    << UndoLogState::Undone << ActionList() << 0;
        QTest::newRow("cut by a stop at the end") << run + r1 + r2.left(30) << UndoLogState::Stopped << first << 0;
        // The run rolled back but ended before its closing record: the walk tells how far it got.
        QTest::newRow("rolled back, no closing record")
            << run + r1 + r2 + rollback + u2 + u1 + end << UndoLogState::RolledBack << ActionList() << 0;
        QTest::newRow("rollback cut short, no closing record")
            << run + r1 + r2 + rollback + u2 << UndoLogState::PartlyRolledBack << both << 0;
        const QByteArray failed_meta = "{\"error_count\": 1, \"rolled_back\": false, \"ops_count\": 1, \"type\": \"meta\"}\n";
        const QByteArray f1 = "{\"type\": \"rename_failed\", \"old\": \"/p/a.jpg\", \"new\": \"/p/A1.jpg\"}\n";
        // The failure record stands right after the step it names, so r1 was not renamed and r2 is
        // all that can be undone.
        QTest::newRow("a step whose rename failed") << run + r1 + f1 + r2 + failed_meta << UndoLogState::Failed
                                                    << ActionList{both.last()} << 0;
        // The step before this record is r2, but the record names r1. It does not match, so both
        // steps stay.
        QTest::newRow("a failure record of a step not the last is passed over")
            << run + r1 + r2 + f1 + failed_meta << UndoLogState::Failed << both << 0;
        // The modification time in nanoseconds has 19 digits, more than a double can hold exactly,
        // so it must be read as an integer to match in the check below.
        QTest::newRow("size and modification time")
            << run
                + "{\"type\": \"rename\", \"old\": \"/p/a.jpg\", \"new\": \"/p/A1.jpg\", \"dev\": 1, \"ino\": 11, "
                  "\"size\": 4711, \"mtime_ns\": 1714548615123456789}\n"
                + closed
            << UndoLogState::Completed << first << 0;
    }

    void read_log_state()
    {
        QFETCH(QByteArray, content);
        QFETCH(UndoLogState, state);
        QFETCH(ActionList, remaining);
        QFETCH(int, damaged);
        QTemporaryDir dir;
        const UndoLogContents contents = UndoLogManager::read_log(write_file(dir.filePath(QStringLiteral("log.jsonl")), content));
        // Damaged lines do not make a log unreadable: this must hold for the rows with state
        // Damaged as well.
        QVERIFY(contents.readable);
        // Comparing the texts lets a mismatch print the two states in words.
        QCOMPARE(undo_log_state_text(contents.state), undo_log_state_text(state));
        QCOMPARE(contents.actions(), remaining);
        QCOMPARE(contents.damaged_lines, qsizetype(damaged));
        // Rows that hold r1's numbers expect it as the first entry of steps even where it was
        // undone or its rename failed. So steps is not the list of what remains; actions() gives
        // that.
        if (content.contains("\"dev\": 1, \"ino\": 11") && !contents.steps.isEmpty())
            QCOMPARE(contents.steps.first().identity, std::optional(FileIdentity{1, 11}));
        if (!contents.steps.isEmpty())
            QCOMPARE(contents.steps.first().size_time,
                     content.contains("\"size\"") ? std::optional(FileSizeTime{4711, 1714548615123456789})
                                                  : std::nullopt);
    }

    // The history counts the renames made, not the steps written: a step whose rename failed has its
    // failure recorded right after it. The summary counts as the full reading does.
    void renames_made_data()
    {
        QTest::addColumn<QStringList>("records"); // "old>new" a step, "!old>new" its failure
        QTest::addColumn<int>("renames");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("remaining");
        QTest::newRow("a write-protected folder: every step failed")
            << QStringList{"/p/a>/p/A", "!/p/a>/p/A", "/p/b>/p/B", "!/p/b>/p/B"} << 0 << 2 << 0;
        // Of the three steps b failed, so a and c count as renames made and both can be undone: 2
        // made, 1 failed, 2 remaining.
        QTest::newRow("one of three failed") << QStringList{"/p/a>/p/A", "/p/b>/p/B", "!/p/b>/p/B", "/p/c>/p/C"} << 2
                                             << 1 << 2;
        QTest::newRow("a failed park under a temporary name")
            << QStringList{"/p/a>/p/__renametmp__1", "!/p/a>/p/__renametmp__1", "/p/b>/p/B"} << 1 << 1 << 1;
        // The second failure record finds its step marked already, so the failed count stays at 1
        // and no other step is affected.
        QTest::newRow("a failure written twice counts once")
            << QStringList{"/p/a>/p/A", "!/p/a>/p/A", "!/p/a>/p/A"} << 0 << 1 << 0;
        // The failure names b while the step before it is a, so it is ignored and a still counts
        // as made.
        QTest::newRow("a failure of no step written") << QStringList{"/p/a>/p/A", "!/p/b>/p/B"} << 1 << 0 << 1;
    }

    void renames_made()
    {
        QFETCH(QStringList, records);
        QFETCH(int, renames);
        QFETCH(int, failed);
        QFETCH(int, remaining);
        QByteArray content;
        for (const QString &record : records) {
            // The leading mark is taken off before splitting, or it would become part of the old
            // path and the failure would match no step.
            const QString step = record.startsWith(u'!') ? record.mid(1) : record;
            const QString old_path = step.section(u'>', 0, 0);
            const QString new_path = step.section(u'>', 1);
            content += undo_log_json_line(record.startsWith(u'!') ? undo_log_rename_failed_record(old_path, new_path)
                                                                  : undo_log_rename_record(old_path, new_path))
                + '\n';
        }
        QTemporaryDir dir;
        const QString path = write_file(dir.filePath(QStringLiteral("log.jsonl")), content);
        // Both readers go through the same checks, so a change to how one of them counts has to be
        // made in the other as well.
        for (const UndoLogContents &contents : {UndoLogManager::read_log(path), UndoLogManager::read_log_summary(path)}) {
            QCOMPARE(contents.renames, qsizetype(renames));
            QCOMPARE(contents.failed_steps, qsizetype(failed));
            QCOMPARE(contents.remaining_count, qsizetype(remaining));
            QCOMPARE(contents.damaged_lines, qsizetype(0));
        }
    }

    // A step whose line cannot be read cannot be undone; the user is told which file it was about,
    // where the line still shows its new name, else which line it was.
    void unreadable_steps_are_named_data()
    {
        QTest::addColumn<QByteArray>("damaged_line");
        QTest::addColumn<QStringList>("named");
        // A second record begins in the middle of the first, which makes the line invalid JSON,
        // but the new name before that point is whole. It is reported with its escapes resolved,
        // as B "1".jpg.
        QTest::newRow("two records written over each other")
            << QByteArray("{\"type\": \"rename\", \"old\": \"/p/b.jpg\", \"new\": \"/p/B \\\"1\\\".jpg\", \"dev\"{\"type\": \"undo\"}\n")
            << QStringList{"/p/B \"1\".jpg"};
        QTest::newRow("cut before its new name") << QByteArray("{\"type\": \"rename\", \"old\": \"/p/b.jpg\", \n")
                                                << QStringList{"line 3 of the log"};
        QTest::newRow("a rename record without its new name")
            << QByteArray("{\"type\": \"rename\", \"old\": \"/p/b.jpg\"}\n") << QStringList{"line 3 of the log"};
        QTest::newRow("a line far too long") << "{\"x\": \"" + QByteArray(3 << 20, 'y') + "\"}\n"
                                             << QStringList{"line 3 of the log"};
    }

    void unreadable_steps_are_named()
    {
        QFETCH(QByteArray, damaged_line);
        QFETCH(QStringList, named);
        // Readable steps stand on both sides of the damaged line, so the case also shows that
        // reading continues past it. The rows bring their own newline, hence none is added after
        // damaged_line.
        const QByteArray content = undo_log_json_line(undo_log_run_record(QDateTime::currentDateTime())) + '\n'
            + undo_log_json_line(undo_log_rename_record(QStringLiteral("/p/a.jpg"), QStringLiteral("/p/A.jpg"))) + '\n'
            + damaged_line
            + undo_log_json_line(undo_log_rename_record(QStringLiteral("/p/c.jpg"), QStringLiteral("/p/C.jpg"))) + '\n';
        QTemporaryDir dir;
        const UndoLogContents contents
            = UndoLogManager::read_log(write_file(dir.filePath(QStringLiteral("log.jsonl")), content));
        QCOMPARE(contents.damaged_lines, qsizetype(1));
        QCOMPARE(contents.unreadable_steps, named);
        QCOMPARE(contents.remaining_count, qsizetype(2)); // every readable step can still be undone
    }

    // What a run history shows of a log: when it started, its folder, how many files it renamed.
    void read_log_summary_data()
    {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QStringList>("steps"); // "old>new"
        QTest::addColumn<QDateTime>("started");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("renames");
        // This is local time, as the stamp in a file name carries no zone.
        const QDateTime named(QDate(2024, 5, 1), QTime(9, 30, 15));
        // The three steps swap two files: a goes to a temporary name, b becomes a, and the
        // temporary name becomes b. That makes 2 renamed files. The _2 in the log's name does not
        // disturb reading the time from it.
        QTest::newRow("one folder, a park under a temporary name")
            << "rename_undo_20240501_093015_2.jsonl"
            << QStringList{"/p/x/a.jpg>/p/x/__renametmp__1.jpg", "/p/x/b.jpg>/p/x/a.jpg", "/p/x/__renametmp__1.jpg>/p/x/b.jpg"}
            << named << "/p/x" << 2;
        QTest::newRow("subfolders") << "rename_undo_20240501_093015.jsonl"
                                    << QStringList{"/p/x/y/a.jpg>/p/x/y/A.jpg", "/p/x/z/b.jpg>/p/x/z/B.jpg", "/p/x/b.jpg>/p/x/B.jpg"}
                                    << named << "/p/x" << 3;
        // The two paths share the text /p/x, but the common folder has to end at a whole name,
        // which gives /p. A file name without a time stamp leaves the start time invalid.
        QTest::newRow("folders sharing a prefix of their names") << "exported.jsonl"
                                    << QStringList{"/p/xa/a.jpg>/p/xa/A.jpg", "/p/xb/b.jpg>/p/xb/B.jpg"}
                                    << QDateTime() << "/p" << 2;
    }

    void read_log_summary()
    {
        QFETCH(QString, file_name);
        QFETCH(QStringList, steps);
        QFETCH(QDateTime, started);
        QFETCH(QString, folder);
        QFETCH(int, renames);
        QByteArray content;
        // No run record is written, so the start time can come from nothing but the log's file
        // name.
        for (const QString &step : steps)
            content += undo_log_json_line(undo_log_rename_record(step.section(u'>', 0, 0), step.section(u'>', 1))) + '\n';
        QTemporaryDir dir;
        const UndoLogContents contents = UndoLogManager::read_log(write_file(dir.filePath(file_name), content));
        QCOMPARE(contents.started, started);
        QCOMPARE(contents.common_folder, folder);
        QCOMPARE(contents.renames, qsizetype(renames));
        // All steps are kept, including those through a temporary name: the first row has 3 steps
        // for its 2 renames.
        QCOMPARE(contents.steps.size(), steps.size());
    }

    // An empty path, a missing file and a folder in place of a file all give an empty list, so a
    // caller cannot tell them from a log with nothing to undo.
    void load_actions_without_a_file()
    {
        QTemporaryDir dir;
        QVERIFY(UndoLogManager::load_actions(QString()).isEmpty());
        QVERIFY(UndoLogManager::load_actions(dir.filePath(QStringLiteral("missing.jsonl"))).isEmpty());
        QVERIFY(UndoLogManager::load_actions(dir.path()).isEmpty());
    }
};

// Creates a QCoreApplication without any display, which is enough because nothing here uses
// widgets. The moc include after it is needed since the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestUndoLog)
#include "test_undo_log.moc"
