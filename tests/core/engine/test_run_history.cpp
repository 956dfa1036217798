#include "engine/recovery_logs.h"
#include "engine/run_history.h"
#include "run_logs.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A home folder of its own for one test, so recovery folders never carry over.
struct FreshHome {
    QTemporaryDir dir;
    FreshHome() { qputenv("HOME", dir.path().toUtf8()); }
    QString recovery(const QString &name) const
    {
        return dir.filePath(QStringLiteral("vellamorine_recovery/") + name);
    }
    QString legacy(const QString &name) const
    {
        return dir.filePath(QStringLiteral(".rename_media_undo/") + name);
    }
};

QDateTime at(int day, int hour = 12)
{
    return QDateTime(QDate(2024, 5, day), QTime(hour, 0));
}

// A clock that was set back a little between runs (NTP, a virtual machine's clock): each call gives
// the next of these times.
QList<QDateTime> g_clock_times;
qsizetype g_clock_call = 0;
QDateTime stepped_clock()
{
    return g_clock_times.value(std::min(g_clock_call++, g_clock_times.size() - 1));
}

} // namespace

class TestRunHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void entry_of_each_state_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("damaged_lines");

        QTest::newRow("completed") << int(RunLogKind::Completed) << "completed" << 2 << 0;
        QTest::newRow("stopped: no closing record") << int(RunLogKind::Stopped) << "stopped" << 2 << 0;
        QTest::newRow("rolled back") << int(RunLogKind::RolledBack) << "rolled back" << 0 << 0;
        QTest::newRow("partly rolled back")
            << int(RunLogKind::PartlyRolledBack) << "partly rolled back" << 1 << 0;
        QTest::newRow("undone") << int(RunLogKind::Undone) << "undone" << 0 << 0;
        QTest::newRow("partly undone") << int(RunLogKind::PartlyUndone) << "partly undone" << 1 << 0;
        QTest::newRow("a line cut in the middle") << int(RunLogKind::Damaged) << "damaged" << 2 << 1;
    }

    void entry_of_each_state()
    {
        QFETCH(int, kind);
        QFETCH(QString, state);
        QFETCH(int, remaining);
        QFETCH(int, damaged_lines);
        FreshHome home;
        const QString folder = home.dir.filePath(QStringLiteral("Photos/Trip"));
        const QString log = write_file(home.recovery(QStringLiteral("rename_undo_20240503_101500.jsonl")),
            run_log_text(RunLogKind(kind), at(3, 10), folder));

        const QList<RunHistoryEntry> history = read_run_history();
        QCOMPARE(history.size(), 1);
        const RunHistoryEntry &entry = history.first();
        QCOMPARE(entry.log_path, log);
        QVERIFY(entry.readable);
        QCOMPARE(entry.state_text(), state);
        QCOMPARE(entry.started, at(3, 10));
        QCOMPARE(entry.common_folder, folder);
        QCOMPARE(entry.renames, 2);
        QCOMPARE(entry.remaining, remaining);
        QCOMPARE(entry.can_undo(), remaining > 0);
        QCOMPARE(entry.damaged_lines, damaged_lines);
    }

    void both_folders_newest_first()
    {
        FreshHome home;
        const QString folder = home.dir.filePath(QStringLiteral("Photos"));
        // Name, where it lies, and what it holds; the expected order is newest first.
        const QStringList expected {
            write_file(home.recovery(QStringLiteral("rename_undo_20240505_090000_2.jsonl")),
                run_log_text(RunLogKind::Undone, at(5, 9), folder)),
            write_file(home.recovery(QStringLiteral("rename_undo_20240505_090000.jsonl")),
                run_log_text(RunLogKind::Completed, at(5, 9), folder)),
            write_file(home.legacy(QStringLiteral("rename_undo_20240504_080000.jsonl")),
                run_log_text(RunLogKind::RolledBack, at(4, 8), folder)),
            write_file(home.recovery(QStringLiteral("rename_undo_20240503_120000.jsonl")),
                run_log_text(RunLogKind::Damaged, at(3), folder)),
            write_file(home.legacy(QStringLiteral("rename_undo_20240501_120000.jsonl")),
                run_log_text(RunLogKind::Stopped, at(1), folder)),
        };
        // Files that are no undo logs of this program.
        write_file(home.recovery(QStringLiteral("notes.txt")));
        write_file(home.recovery(QStringLiteral("other_20240506_120000.jsonl")));
        write_file(home.legacy(QStringLiteral("rename_undo_20240506_120000.jsonl.bak")));

        QCOMPARE(run_history_log_paths(), expected);
        QStringList states;
        for (const RunHistoryEntry &entry : read_run_history())
            states << entry.state_text();
        QCOMPARE(states, (QStringList { "undone", "completed", "rolled back", "damaged", "stopped" }));
    }

    // Names carry the local time of the run's start, which goes back when the clock's zone changes
    // or summer time ends; the run record's start (with its offset) says which run came last. A log
    // without one falls back on its name.
    void order_follows_the_moment_a_run_started_data()
    {
        QTest::addColumn<QStringList>("names"); // newest first, as they must be listed
        QTest::addColumn<QStringList>("starts"); // the run record's start, or "-" for none
        const auto offset = [](int hour, int minute, int offset_hours) {
            return QDateTime(QDate(2024, 10, 27), QTime(hour, minute), Qt::OffsetFromUTC, offset_hours * 3600)
                .toString(Qt::ISODateWithMs);
        };
        QTest::newRow("Paris, then New York a few seconds later")
            << QStringList { "rename_undo_20241027_123100.jsonl", "rename_undo_20241027_183058.jsonl" }
            << QStringList { offset(12, 31, -5), offset(18, 30, 1) };
        QTest::newRow("the hour repeated when summer time ends")
            << QStringList { "rename_undo_20241027_021500.jsonl", "rename_undo_20241027_023000.jsonl" }
            << QStringList { offset(2, 15, 1), offset(2, 30, 2) };
        // 23:59:59 local is later than 01:15 UTC in every zone.
        QTest::newRow("a log without a run record among them, by its name")
            << QStringList { "rename_undo_20241027_235959.jsonl", "rename_undo_20241027_021500.jsonl",
                   "rename_undo_20241027_023000.jsonl" }
            << QStringList { "-", offset(2, 15, 1), offset(2, 30, 2) };
    }

    void order_follows_the_moment_a_run_started()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, starts);
        FreshHome home;
        const QString folder = home.dir.filePath(QStringLiteral("Photos"));
        QStringList expected;
        // Written oldest first, so that modification times would give the same wrong order as names.
        for (qsizetype i = names.size() - 1; i >= 0; --i) {
            QByteArray text = run_log_text(
                RunLogKind::Completed, QDateTime::fromString(starts.at(i), Qt::ISODateWithMs), folder);
            if (starts.at(i) == QLatin1String("-"))
                text = text.mid(text.indexOf('\n') + 1);
            expected.prepend(write_file(home.recovery(names.at(i)), text));
        }
        QCOMPARE(run_history_log_paths(), expected);
        QCOMPARE(find_latest_undo_log_path(QString(), QString()), expected.first());
    }

    // Three runs within one second under a clock set back between them: their records' starts are out
    // of order, the numbers their names got are not. The latest is the one made last.
    void equal_second_logs_follow_their_numbers_data()
    {
        QTest::addColumn<QList<int>>("milliseconds"); // the clock at each run's start, within 09:30:15
        QTest::newRow("set back before the third run") << QList<int>{900, 950, 450};
        QTest::newRow("set back before the second run") << QList<int>{600, 100, 300};
        QTest::newRow("a clock that went forward") << QList<int>{100, 200, 300};
    }

    void equal_second_logs_follow_their_numbers()
    {
        QFETCH(QList<int>, milliseconds);
        FreshHome home;
        g_clock_times.clear();
        g_clock_call = 0;
        for (const int ms : milliseconds)
            g_clock_times.append(QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, ms)));
        engine::set_undo_log_clock(stepped_clock);
        const auto restore = qScopeGuard([] { engine::set_undo_log_clock(nullptr); });
        // An earlier run in another second, whose start lies between theirs, keeps its place too.
        const QString earlier = write_file(home.recovery(QStringLiteral("rename_undo_20240501_093014.jsonl")),
            run_log_text(RunLogKind::Completed, QDateTime(QDate(2024, 5, 1), QTime(9, 30, 14, 999)), home.dir.path()));
        QStringList made;
        for (qsizetype i = 0; i < milliseconds.size(); ++i) {
            UndoLogManager manager;
            QVERIFY(manager.prepare(home.dir.path()));
            made.prepend(manager.path());
            QVERIFY(manager.finalize(undo_log_meta_members(0, false, 0)));
        }
        QCOMPARE(QFileInfo(made.first()).fileName(), QStringLiteral("rename_undo_20240501_093015_3.jsonl"));
        QCOMPARE(run_history_log_paths(), made + QStringList{earlier});
        QCOMPARE(find_latest_undo_log_path(QString(), QString()), made.first());
    }

    // A log of no bytes is a run that never began: neither listed nor taken as the latest.
    void empty_log_is_no_run()
    {
        FreshHome home;
        const QString log = write_file(home.recovery(QStringLiteral("rename_undo_20240502_120000.jsonl")),
            run_log_text(RunLogKind::Completed, at(2), home.dir.path()));
        write_file(home.recovery(QStringLiteral("rename_undo_20240503_120000.jsonl")), QByteArray());
        QCOMPARE(run_history_log_paths(), QStringList{log});
        QCOMPARE(find_latest_undo_log_path(QString(), QString()), log);
    }

    // A log held by its run (or by an undo of it) is running: shown with the pid of its holder, and
    // never offered for an undo. Once let go, it reads as its records say.
    void held_log_is_running_data()
    {
        QTest::addColumn<bool>("by_undo");
        QTest::newRow("held by the run writing it") << false;
        QTest::newRow("held by an undo") << true;
    }

    void held_log_is_running()
    {
        QFETCH(bool, by_undo);
        FreshHome home;
        const qint64 pid = QCoreApplication::applicationPid();
        UndoLogManager manager;
        UndoLogLock undo_lock;
        QString log;
        if (by_undo) {
            // The run was another process, long gone.
            QByteArray text = run_log_text(RunLogKind::Completed, at(3), home.dir.path());
            text.replace("{\"type\": \"run\",", "{\"pid\": 1, \"type\": \"run\",");
            log = write_file(home.recovery(QStringLiteral("rename_undo_20240503_120000.jsonl")), text);
            QVERIFY(undo_lock.try_take(log));
            QVERIFY(undo_lock.held());
        } else {
            QVERIFY(manager.prepare(home.dir.path()));
            log = manager.path();
            QVERIFY(manager.append_record(undo_log_rename_record(QStringLiteral("/p/a.jpg"), QStringLiteral("/p/A.jpg"))));
        }

        RunHistoryEntry entry = read_run_history_entry(log);
        QCOMPARE(entry.state_text(), QStringLiteral("running"));
        QVERIFY(entry.holder.has_value());
        QCOMPARE(entry.holder->pid, pid);
        QCOMPARE(entry.holder->is_undo, by_undo);
        QVERIFY(!entry.can_undo());
        QCOMPARE(entry.remaining, by_undo ? 2 : 1);
        const QString message = undo_log_busy_event(*entry.holder).text();
        QCOMPARE(message, by_undo ? QStringLiteral("An undo of this run is going on (pid %1): wait until it has ended").arg(pid)
                                  : QStringLiteral("This run is still going on (pid %1): stop it first").arg(pid));
        // A second taker is refused, and told who holds it.
        UndoLogLock second;
        UndoLogHolder holder;
        QVERIFY(!second.try_take(log, &holder));
        QCOMPARE(holder.pid, pid);

        manager.close();
        undo_lock.release();
        entry = read_run_history_entry(log);
        QVERIFY(!entry.holder);
        QCOMPARE(entry.state_text(), by_undo ? QStringLiteral("completed") : QStringLiteral("stopped"));
        QVERIFY(entry.can_undo());
        QVERIFY(second.try_take(log));
    }

    void unreadable_log_counts_as_damaged()
    {
        FreshHome home;
        const QString log = home.recovery(QStringLiteral("rename_undo_20240503_120000.jsonl"));
        QVERIFY(QDir().mkpath(log)); // a folder where the log should be is not listed as a file
        const QString file = write_file(home.recovery(QStringLiteral("rename_undo_20240502_120000.jsonl")),
            run_log_text(RunLogKind::Completed, at(2), home.dir.path()));
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        const QList<RunHistoryEntry> history = read_run_history();
        QCOMPARE(history.size(), 1);
        if (QFile(file).open(QIODevice::ReadOnly))
            QSKIP("running with rights to read any file");
        QVERIFY(!history[0].readable);
        QVERIFY(!history[0].read_error.isEmpty());
        QCOMPARE(history[0].state_text(), QStringLiteral("damaged"));
        QVERIFY(!history[0].can_undo());
        QCOMPARE(history[0].started, at(2));
    }

    void no_folders_no_runs()
    {
        FreshHome home;
        QVERIFY(run_history_log_paths().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRunHistory)
#include "test_run_history.moc"
