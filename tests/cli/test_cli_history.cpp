/*
 * Runs `vellamorine-cli history` and `undo` on prepared run logs and checks what is listed,
 * refused and restored. The logs are written next to files that already carry their new names, so
 * an undo has real work without a rename run before it. The first two tests share one home folder
 * and depend on their order: the text test undoes a run, and the JSON test then lists the same
 * logs. The other tests make their own home, one holding a log's lock from this process and one
 * stopping an undo with a signal.
 */
#include "run_logs.h"
#include "cli_run.h"
#include "test_support.h"

#include "engine/undo_log_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

// A local time in May 2024. The default hour of 12 matches the 120000 in the log file names, so
// at(3) belongs to rename_undo_20240503_120000.
QDateTime at(int day, int hour = 12)
{
    return QDateTime(QDate(2024, 5, day), QTime(hour, 0));
}

} // namespace

// `vellamorine-cli history`: every run of both recovery folders, newest first, each with the log
// that `undo` takes.
class TestCliHistory : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_folder;
    // The expected order of the listing. The tests use the same index for a log here and for its
    // line or JSON entry.
    QStringList m_logs; // newest first

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY(m_home.isValid());
        // A folder name with an escape sequence in it must not reach the terminal raw.
        m_folder = m_home.filePath(QStringLiteral("Trip\x1B[2J"));
        // Only this folder gets files, because only its run is undone. The folder "Other" is never
        // created, and its runs must be listed all the same.
        write_file(QDir(m_folder).filePath(run_log_new_name(1)), "one");
        write_file(QDir(m_folder).filePath(run_log_new_name(2)), "two");
        const QString other = m_home.filePath(QStringLiteral("Other"));
        // Writes a log under the home folder and returns its path, so the list below creates the
        // files and the expected order in one go.
        const auto log
            = [this](const QString &name, RunLogKind kind, const QDateTime &started, const QString &folder) {
                  return write_file(m_home.filePath(name), run_log_text(kind, started, folder));
              };
        // Two runs start in the same second, and the one with the suffix _2 has to come first as
        // the newer. The third lies in the other recovery folder, so the listing must merge both.
        m_logs = QStringList {
            log(QStringLiteral("vellamorine_recovery/rename_undo_20240503_120000_2.jsonl"),
                RunLogKind::Damaged, at(3), other),
            log(QStringLiteral("vellamorine_recovery/rename_undo_20240503_120000.jsonl"),
                RunLogKind::Completed, at(3), m_folder),
            log(QStringLiteral(".rename_media_undo/rename_undo_20240502_120000.jsonl"),
                RunLogKind::RolledBack, at(2), other),
        };
    }

    void text_lines_newest_first_then_undo_of_one()
    {
        const CliRun listed = run_cli(m_home.path(), { QStringLiteral("history") });
        QCOMPARE(listed.exit_code, 0);
        const QList<QByteArray> lines = listed.out.split('\n');
        // Three lines, each ended by a newline, split into four parts, the last one empty. A
        // missing final newline or an extra line would fail here.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last(), QByteArray());
        const QByteArray other = m_home.filePath(QStringLiteral("Other")).toUtf8();
        // The escape byte is expected as the four visible characters \x1B, while the rest of the
        // name stays as it is.
        const QByteArray trip = m_home.filePath(QStringLiteral("Trip\\x1B[2J")).toUtf8();
        // Fields are separated by tabs: start time, state, number of renames, folder and log path.
        QCOMPARE(lines[0], "2024-05-03 12:00:00\tdamaged\t2 renamed\t" + other + '\t' + m_logs[0].toUtf8());
        QCOMPARE(lines[1], "2024-05-03 12:00:00\tcompleted\t2 renamed\t" + trip + '\t' + m_logs[1].toUtf8());
        QCOMPARE(
            lines[2], "2024-05-02 12:00:00\trolled back\t2 renamed\t" + other + '\t' + m_logs[2].toUtf8());

        // The last field is a log `undo` takes as it stands.
        const QString log = QString::fromUtf8(lines[1].split('\t').last());
        const CliRun undone
            = run_cli(m_home.path(), { QStringLiteral("undo"), QStringLiteral("--yes"), log });
        QVERIFY2(undone.exit_code == 0, undone.err.constData());
        QCOMPARE(list_names(m_folder), (QStringList { "a1.jpg", "a2.jpg" }));
        const CliRun after = run_cli(m_home.path(), { QStringLiteral("history") });
        // The undone run keeps its place as the second line and only its state changes.
        QVERIFY(after.out.split('\n')[1].startsWith("2024-05-03 12:00:00\tundone\t"));
    }

    void json_lists_the_same_runs()
    {
        const CliRun listed = run_cli(m_home.path(), { QStringLiteral("history"), QStringLiteral("--json") });
        QCOMPARE(listed.exit_code, 0);
        const QJsonObject object = QJsonDocument::fromJson(listed.out).object();
        QCOMPARE(object.value("success").toBool(), true);
        const QJsonArray runs = object.value("runs").toArray();
        QCOMPARE(runs.size(), 3);
        QStringList logs;
        for (const QJsonValue &run : runs)
            logs << run.toObject().value("undo_log").toString();
        // The undo in the test before did not remove its log, so all three are still listed in the
        // same order.
        QCOMPARE(logs, m_logs);
        // Only the first and third states are checked here, since the second run was already
        // undone by the text test.
        const QJsonObject damaged = runs[0].toObject();
        QCOMPARE(damaged.value("state").toString(), QStringLiteral("damaged"));
        QCOMPARE(damaged.value("damaged_lines").toInt(), 1);
        QCOMPARE(damaged.value("started").toString(), QStringLiteral("2024-05-03T12:00:00"));
        // JSON holds names exactly.
        QCOMPARE(runs[1].toObject().value("folder").toString(), m_folder);
        QCOMPARE(runs[2].toObject().value("state").toString(), QStringLiteral("rolled back"));
        QCOMPARE(runs[2].toObject().value("remaining").toInt(), 0);
    }

    // Another process holds a log (its run still going on): `undo` refuses with the holder's pid and
    // touches nothing, `history` lists the run as running; once let go, the undo goes through.
    void held_log_refused_until_let_go()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("Trip"));
        write_file(QDir(folder).filePath(run_log_new_name(1)), "one");
        write_file(QDir(folder).filePath(run_log_new_name(2)), "two");
        // The log is of a run that stopped, so there are renames to take back once the lock is
        // gone.
        const QString log = write_file(home.filePath(QStringLiteral("vellamorine_recovery/rename_undo_20240503_120000.jsonl")),
            run_log_text(RunLogKind::Stopped, at(3), folder));
        const QByteArray before = read_all(log);
        // The lock is taken in this test process while the CLI runs as another one, so the pid
        // expected in every message is our own.
        UndoLogLock held;
        QVERIFY(held.try_take(log));
        QVERIFY(held.held());
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());

        // The log is found by --latest and given by path, since both ways must meet the lock.
        for (const QStringList &arguments : {QStringList{"undo", "--latest", "--yes"}, QStringList{"undo", "--yes", log}}) {
            const CliRun refused = run_cli(home.path(), arguments);
            QCOMPARE(refused.exit_code, 2);
            // The whole of standard error is compared, so no second message may follow the
            // refusal.
            QCOMPARE(refused.err, "This run is still going on (pid " + pid + "): stop it first\n");
        }
        const CliRun json = run_cli(home.path(), {"undo", "--latest", "--yes", "--json"});
        QCOMPARE(json.exit_code, 2);
        const QJsonObject answer = QJsonDocument::fromJson(json.out).object();
        // The default of true makes a missing "success" key fail; with the usual default of false
        // it would pass unnoticed.
        QCOMPARE(answer.value("success").toBool(true), false);
        QCOMPARE(answer.value("running").toBool(), true);
        QCOMPARE(answer.value("pid").toInteger(), QCoreApplication::applicationPid());
        QCOMPARE(list_names(folder), (QStringList{run_log_new_name(1), run_log_new_name(2)}));
        // Comparing the bytes shows that the refused undos did not add even a line to the log.
        QCOMPARE(read_all(log), before);

        const CliRun listed = run_cli(home.path(), {"history"});
        QVERIFY2(listed.out.startsWith("2024-05-03 12:00:00\trunning (pid " + pid + ")\t2 renamed\t"), listed.out.constData());
        const QJsonObject history = QJsonDocument::fromJson(run_cli(home.path(), {"history", "--json"}).out).object();
        const QJsonObject run = history.value("runs").toArray().at(0).toObject();
        QCOMPARE(run.value("state").toString(), QStringLiteral("running"));
        QCOMPARE(run.value("pid").toInteger(), QCoreApplication::applicationPid());

        // The lock would otherwise last until the end of the function and the undo below would be
        // refused as well.
        held.release();
        const CliRun undone = run_cli(home.path(), {"undo", "--latest", "--yes"});
        QVERIFY2(undone.exit_code == 0, undone.err.constData());
        QCOMPARE(list_names(folder), (QStringList{"a1.jpg", "a2.jpg"}));
    }

    // The terminal or the SSH session goes away during an undo (SIGHUP), or the undo is asked to
    // stop: it finishes the step in progress, says so, ends with 3, and a later undo takes the rest.
    void undo_stopped_by_a_signal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGHUP: the session dropped") << int(SIGHUP);
        QTest::newRow("SIGINT: Ctrl-C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void undo_stopped_by_a_signal()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("Many"));
        // Enough files that the undo is still busy when the signal arrives; with a few it could
        // finish first and leave nothing to stop.
        constexpr int count = 3000;
        for (int i = 1; i <= count; ++i)
            write_file(QDir(folder).filePath(run_log_new_name(i)), QByteArray::number(i));
        const QString log = write_file(home.filePath(QStringLiteral("vellamorine_recovery/rename_undo_20240503_120000.jsonl")),
            run_log_text(RunLogKind::Completed, at(3), folder, count));

        QProcess process;
        QProcessEnvironment env = cli_environment(home.path());
        // Syncing after each step also slows the undo down, which widens the time in which the
        // signal can land.
        env.insert(QStringLiteral("RENAME_MEDIA_UNDO_FLUSH_EVERY"), QStringLiteral("1")); // each step synced
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELLAMORINE_CLI_PATH), {"undo", "--yes", "--verbose", log});
        process.closeWriteChannel();
        QByteArray err;
        // Waits for the first restored file, so the signal comes in the middle of the work and not
        // during start-up. Each read empties the process's buffer, so the pieces are gathered in
        // err while the macro tries again.
        QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("Recovered: "), 60000);
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(180000));
        err += process.readAllStandardError();
        // A signal that is not handled would end the process as a crash, so a normal exit shows
        // that the program caught it and stopped by itself.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 3);
        QVERIFY2(err.contains("Stopping after the files in progress...\n") && err.contains("Recovery cancelled."),
                 err.right(400).constData());
        const QStringList names = list_names(folder);
        // Restored files have their old names back, such as a1.jpg, so the first letter tells them
        // from those still to do.
        const auto restored = std::count_if(names.begin(), names.end(),
                                            [](const QString &name) { return name.startsWith(u'a'); });
        // Both bounds matter: none restored would mean it stopped too early, and all 3000 that the
        // signal came too late to test anything.
        QVERIFY2(restored > 0 && restored < count, qPrintable(QString::number(restored)));
        // The step the walk reached last counts as still to do until a walk comes to its end.
        const qsizetype remaining = UndoLogManager::read_log(log).remaining_count;
        // With 1200 files restored, the log may count 1800 or 1801 as remaining.
        QVERIFY(remaining == count - restored || remaining == count - restored + 1);

        // The same log is given again, so the second undo has to pass over the steps already done
        // and restore the others.
        const CliRun rest = run_cli(home.path(), {"undo", "--yes", log});
        QVERIFY2(rest.exit_code == 0, rest.err.constData());
        for (const QString &name : list_names(folder))
            QVERIFY2(name.startsWith(u'a'), qPrintable(name));
    }

    void no_runs_and_usage_errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QByteArray>("err_start");
        // Finding no runs is not an error: the exit code is 0 and the row expects only a message.
        QTest::newRow("no log anywhere")
            << QStringList { "history" } << 0 << QByteArray("No runs found in the recovery folders.");
        QTest::newRow("no arguments taken") << QStringList { "history", "x" } << 2
                                            << QByteArray("vellamorine-cli: 'history' takes no arguments");
        QTest::newRow("no --yes") << QStringList { "history",
            "--yes" } << 2 << QByteArray("vellamorine-cli: option '--yes' does not apply to 'history'");
    }

    void no_runs_and_usage_errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QByteArray, err_start);
        QTemporaryDir empty_home;
        const CliRun listed = run_cli(empty_home.path(), arguments);
        QCOMPARE(listed.exit_code, exit_code);
        // Even the message for an empty history goes to standard error, so a script that reads the
        // list gets no line it could take for a run.
        QVERIFY(listed.out.isEmpty());
        // Only the start is compared, which leaves room for more text after it.
        QVERIFY2(listed.err.startsWith(err_start), listed.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliHistory)
#include "test_cli_history.moc"
