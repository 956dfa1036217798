#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

struct CliRun {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

class TestCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("RENAME_MEDIA_CONFIG_PATH"), m_home.filePath(QStringLiteral("config.json")));
        env.remove(QStringLiteral("RENAME_MEDIA_GUI_CONFIG"));
        env.remove(QStringLiteral("RENAME_MEDIA_PORTABLE"));
        return env;
    }

    CliRun run(const QStringList &arguments, int timeout_ms = 180000) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(VELLAMORINE_CLI_PATH), arguments);
        process.closeWriteChannel(); // standard input is no terminal
        CliRun result;
        if (!process.waitForFinished(timeout_ms))
            return result;
        result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    static QJsonObject json_of(const CliRun &run) { return QJsonDocument::fromJson(run.out).object(); }

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY(m_home.isValid());
    }

    void bad_arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"move", "x"};
        QTest::newRow("unknown option") << QStringList{"preview", "--fast", "x"};
        QTest::newRow("digits too wide") << QStringList{"preview", "--digits", "9", "x"};
        QTest::newRow("filter unknown") << QStringList{"preview", "--filter=pictures", "x"};
        QTest::newRow("template unknown") << QStringList{"rename", "--template", "B1", "x"};
        QTest::newRow("offset out of range") << QStringList{"preview", "--tz-offset-minutes", "900", "x"};
        QTest::newRow("value missing") << QStringList{"preview", "x", "--filter"};
        QTest::newRow("yes on preview") << QStringList{"preview", "--yes", "x"};
        QTest::newRow("preview without path") << QStringList{"preview", "--json"};
        QTest::newRow("undo without log") << QStringList{"undo", "--yes"};
        QTest::newRow("undo with log and latest") << QStringList{"undo", "a.jsonl", "--latest"};
        QTest::newRow("template on undo") << QStringList{"undo", "--template", "A1", "--latest"};
        QTest::newRow("formats with argument") << QStringList{"formats", "x"};
        QTest::newRow("two folders") << QStringList{"preview", QDir::tempPath(), QDir::homePath()};
    }

    void bad_arguments()
    {
        QFETCH(QStringList, arguments);
        const CliRun result = run(arguments);
        QCOMPARE(result.exit_code, 2);
        QVERIFY(result.out.isEmpty());
        const QList<QByteArray> lines = result.err.split('\n');
        QVERIFY2(lines.first().startsWith("vellamorine-cli: "), result.err.constData());
        QVERIFY(result.err.contains("Usage:"));
    }

    void help_version_and_formats()
    {
        const CliRun help = run({"--help"});
        QCOMPARE(help.exit_code, 0);
        QVERIFY(help.out.startsWith("Usage:"));
        const CliRun version = run({"--version"});
        QCOMPARE(version.exit_code, 0);
        QVERIFY(version.out.startsWith("vellamorine-cli "));
        const CliRun formats = run({"formats"});
        QCOMPARE(formats.out, QByteArray("Photos: .bmp .gif .heic .heif .jpeg .jpg .png .tif .tiff\n"
                                         "Videos: .avi .mkv .mov .mp4 .mpeg .mpg .webm\n"));
    }

    void preview_json()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Lyon"));
        make_stamped_jpegs(folder, 2, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        const QString undated = make_image(folder + QStringLiteral("/scan.jpg"));

        const CliRun result = run({"preview", "--json", "--template", "a3", folder});
        QCOMPARE(result.exit_code, 0);
        const QJsonObject object = json_of(result);
        QCOMPARE(object.value("success").toBool(), true);
        QCOMPARE(object.value("message").toString(), QStringLiteral("Completed"));
        const QJsonArray rows = object.value("rows").toArray();
        QCOMPARE(rows.size(), 2);
        const QJsonObject first = rows.at(0).toObject();
        QCOMPARE(first.value("folder").toString(), QFileInfo(folder).absoluteFilePath());
        QCOMPARE(first.value("original").toString(), QStringLiteral("IMG_0001.jpg"));
        QCOMPARE(first.value("new").toString(), QStringLiteral("2022-04-05___Lyon___001___11.00.00__IMG_0001.jpg"));
        QCOMPARE(object.value("skipped").toArray(), QJsonArray{QFileInfo(undated).absoluteFilePath()});
        QCOMPARE(list_names(folder).size(), 3);
    }

    void saved_settings_are_defaults_and_stay_unwritten()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Nice"));
        make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        const QByteArray saved("{\"naming_template_id\": \"a2\", \"daily_index_digits\": 2, \"mine\": 1}");
        const QString config = write_file(m_home.filePath(QStringLiteral("config.json")), saved);

        const CliRun stored = run({"preview", "--json", folder});
        QCOMPARE(json_of(stored).value("rows").toArray().at(0).toObject().value("new").toString(),
                 QStringLiteral("2022-04-05___01___Nice___11.00.00__IMG_0001.jpg"));
        const CliRun overridden = run({"preview", "--json", "--digits", "4", "--template", "A3", folder});
        QCOMPARE(json_of(overridden).value("rows").toArray().at(0).toObject().value("new").toString(),
                 QStringLiteral("2022-04-05___Nice___0001___11.00.00__IMG_0001.jpg"));
        QCOMPARE(read_all(config), saved);
        QFile::remove(config);
    }

    void refuses_without_terminal_or_yes()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Keep"));
        make_stamped_jpegs(folder, 2, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        const QStringList before = list_names(folder);
        const CliRun result = run({"rename", folder});
        QCOMPARE(result.exit_code, 2);
        QCOMPARE(list_names(folder), before);

        const QString log = write_file(dir.filePath(QStringLiteral("rename_undo_1.jsonl")),
                                       "{\"type\": \"rename\", \"old\": \"/a\", \"new\": \"/b\"}\n");
        QCOMPARE(run({"undo", log}).exit_code, 2);
    }

    void unusable_logs_are_refused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("rolled back") << QByteArray("{\"type\": \"rename\", \"old\": \"/a\", \"new\": \"/b\"}\n"
                                                   "{\"error_count\": 1, \"rolled_back\": true, \"ops_count\": 1, "
                                                   "\"type\": \"meta\"}\n")
                                     << QByteArray("This log indicates the rename was rolled back automatically.");
        QTest::newRow("no steps") << QByteArray("{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 0, "
                                                "\"type\": \"meta\"}\n")
                                  << QByteArray("No recovery actions found in this log.");
        QTest::newRow("garbage") << QByteArray("not json\n") << QByteArray("No recovery actions found in this log.");
    }

    void unusable_logs_are_refused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        const QString log = write_file(dir.filePath(QStringLiteral("log.jsonl")), content);
        const CliRun result = run({"undo", "--yes", log});
        QCOMPARE(result.exit_code, 1);
        QVERIFY2(result.err.contains(message), result.err.constData());
        QCOMPARE(run({"undo", "--yes", dir.filePath(QStringLiteral("missing.jsonl"))}).err,
                 QByteArray("File not found.\n"));
    }

    void rename_then_undo_latest_restores_every_name()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("20220405___Lyon"));
        make_stamped_jpegs(folder, 12, QDateTime(QDate(2022, 4, 5), QTime(11, 0)), 61);
        const QStringList before = list_names(folder);

        const CliRun renamed = run({"rename", "--yes", "--json", folder});
        QCOMPARE(renamed.exit_code, 0);
        const QJsonObject object = json_of(renamed);
        QCOMPARE(object.value("success").toBool(), true);
        QCOMPARE(object.value("actions").toArray().size(), 12);
        QCOMPARE(object.value("rolled_back").toBool(), false);
        QVERIFY(QFile::exists(object.value("undo_log").toString()));
        QVERIFY(list_names(folder) != before);
        QVERIFY(renamed.err.isEmpty() || !renamed.err.contains("\r")); // no progress bar off a terminal

        const CliRun undone = run({"undo", "--latest", "--yes"});
        QCOMPARE(undone.exit_code, 0);
        QCOMPARE(list_names(folder), before);
    }

    // An undo log that cannot grow: the run stops at the first step it cannot record, rolls back
    // what it did and exits as failed; no file keeps a new name without its record.
    void rename_fails_when_the_undo_log_cannot_grow()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Sixty"));
        make_stamped_jpegs(folder, 60, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        const QStringList before = list_names(folder);

        QProcess process;
        process.setProcessEnvironment(environment());
        // With SIGXFSZ ignored, a write past the file-size limit fails instead of ending the process.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; exec prlimit --fsize=3000 \"$0\" rename --yes --json \"$1\""),
                       QStringLiteral(VELLAMORINE_CLI_PATH), folder});
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(180000));
        const QByteArray err = process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.contains("Warning: failed to write undo log: File too large"), err.constData());
        const QJsonObject object = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QCOMPARE(object.value("success").toBool(), false);
        QCOMPARE(object.value("rolled_back").toBool(), true);
        QCOMPARE(list_names(folder), before);
        QVERIFY(object.value("actions").toArray().size() < 60);
    }

    void interrupted_rename_leaves_a_complete_log()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Many"));
        make_stamped_jpegs(folder, 2000, QDateTime(QDate(2021, 1, 1), QTime(0, 0)), 13);
        const QStringList before = list_names(folder);

        QProcess process;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("RENAME_MEDIA_UNDO_FLUSH_EVERY"), QStringLiteral("1")); // each step synced
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELLAMORINE_CLI_PATH), {"rename", "--yes", "--verbose", "--json", folder});
        process.closeWriteChannel();
        QByteArray err;
        // Once renaming has begun, Ctrl-C twice: the second must not kill it mid-step.
        QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("Renamed [index"), 180000);
        ::kill(pid_t(process.processId()), SIGINT);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(180000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 3);
        const QJsonObject object = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QCOMPARE(object.value("message").toString(), QStringLiteral("Cancelled"));
        const int steps = int(object.value("actions").toArray().size());
        QVERIFY(steps > 0 && steps < 2000);

        const QString log = object.value("undo_log").toString();
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), steps + 1);
        QVERIFY(lines.last().contains(QByteArray("\"ops_count\": ") + QByteArray::number(steps)));

        const CliRun undone = run({"undo", "--yes", log});
        QCOMPARE(undone.exit_code, 0);
        QCOMPARE(list_names(folder), before);
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
