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
