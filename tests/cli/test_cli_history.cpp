#include "run_logs.h"
#include "cli_run.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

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
    QStringList m_logs; // newest first

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY(m_home.isValid());
        // A folder name with an escape sequence in it must not reach the terminal raw.
        m_folder = m_home.filePath(QStringLiteral("Trip\x1B[2J"));
        write_file(QDir(m_folder).filePath(run_log_new_name(1)), "one");
        write_file(QDir(m_folder).filePath(run_log_new_name(2)), "two");
        const QString other = m_home.filePath(QStringLiteral("Other"));
        const auto log
            = [this](const QString &name, RunLogKind kind, const QDateTime &started, const QString &folder) {
                  return write_file(m_home.filePath(name), run_log_text(kind, started, folder));
              };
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
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last(), QByteArray());
        const QByteArray other = m_home.filePath(QStringLiteral("Other")).toUtf8();
        const QByteArray trip = m_home.filePath(QStringLiteral("Trip\\x1B[2J")).toUtf8();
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
        QCOMPARE(logs, m_logs);
        const QJsonObject damaged = runs[0].toObject();
        QCOMPARE(damaged.value("state").toString(), QStringLiteral("damaged"));
        QCOMPARE(damaged.value("damaged_lines").toInt(), 1);
        QCOMPARE(damaged.value("started").toString(), QStringLiteral("2024-05-03T12:00:00"));
        // JSON holds names exactly.
        QCOMPARE(runs[1].toObject().value("folder").toString(), m_folder);
        QCOMPARE(runs[2].toObject().value("state").toString(), QStringLiteral("rolled back"));
        QCOMPARE(runs[2].toObject().value("remaining").toInt(), 0);
    }

    void no_runs_and_usage_errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QByteArray>("err_start");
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
        QVERIFY(listed.out.isEmpty());
        QVERIFY2(listed.err.startsWith(err_start), listed.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliHistory)
#include "test_cli_history.moc"
