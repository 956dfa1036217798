#include "engine/recovery_logs.h"
#include "engine/run_history.h"
#include "run_logs.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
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
