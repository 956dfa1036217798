#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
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
        QCOMPARE(formats.out,
                 QByteArray("Photos: .3fr .arw .avif .bmp .cr2 .cr3 .crw .dcr .dng .erf .gif .heic .heif .iiq .jpeg "
                            ".jpg .jxl .kdc .mrw .nef .nrw .orf .pef .png .raf .raw .rw2 .rwl .sr2 .srf .srw .tif "
                            ".tiff .webp .x3f\n"
                            "Videos: .3g2 .3gp .avi .m2ts .m4v .mkv .mov .mp4 .mpeg .mpg .mts .webm\n"
                            "Sidecars (renamed with their media): .aae .srt .thm .xmp\n"));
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
        const QJsonObject skipped{{"path", QFileInfo(undated).absoluteFilePath()}, {"reason", "missing capture time"}};
        QCOMPARE(object.value("skipped").toArray(), QJsonArray{skipped});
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
    }

    void failures_say_why_data()
    {
        QTest::addColumn<QStringList>("arguments"); // @missing, @empty, @notes, @photo stand for paths
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral("no such file or folder: '@missing'");
        const QString no_media = QStringLiteral("No supported media files found.");
        QTest::newRow("missing folder") << QStringList{"preview", "@missing"} << 2 << missing;
        QTest::newRow("missing folder, verbose") << QStringList{"preview", "--verbose", "@missing"} << 2 << missing;
        QTest::newRow("one missing file among files") << QStringList{"rename", "--yes", "@photo", "@missing"} << 2
                                                      << missing;
        QTest::newRow("missing undo log") << QStringList{"undo", "--yes", "@missing"} << 2 << missing;
        QTest::newRow("folder without media") << QStringList{"preview", "@empty"} << 1 << no_media;
        QTest::newRow("folder without media, json") << QStringList{"preview", "--json", "@empty"} << 1 << no_media;
        QTest::newRow("folder without media, verbose") << QStringList{"rename", "--yes", "--verbose", "@empty"} << 1
                                                       << no_media;
        QTest::newRow("a text file") << QStringList{"preview", "@notes"} << 1 << no_media;
    }

    void failures_say_why()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("empty"));
        write_file(empty + QStringLiteral("/readme.txt"));
        const QString photo
            = make_stamped_jpegs(dir.filePath(QStringLiteral("Keep")), 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)))
                  .first();
        const QHash<QString, QString> paths = {{"@missing", dir.filePath(QStringLiteral("no/such/place"))},
                                               {"@empty", empty},
                                               {"@notes", empty + QStringLiteral("/readme.txt")},
                                               {"@photo", photo}};
        for (QString &argument : arguments)
            argument = paths.value(argument, argument);
        message.replace(QStringLiteral("@missing"), paths.value("@missing"));

        const CliRun result = run(arguments);
        QCOMPARE(result.exit_code, exit_code);
        QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
        if (exit_code == 2)
            QVERIFY(result.err.startsWith("vellamorine-cli: no such file or folder: "));
        QVERIFY(QFile::exists(photo)); // nothing ran
    }

    void exiftool_messages_once_per_file()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Damaged"));
        make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        const QString empty = write_file(folder + QStringLiteral("/empty.jpg"), QByteArray());
        const QString camera = copy_corpus_file(QStringLiteral("exif-samples/Canon_40D.jpg"), folder + "/cut.jpg");
        QVERIFY(!camera.isEmpty());
        QFile cut(camera);
        QVERIFY(cut.resize(3000)); // a camera file cut short: ExifTool warns about it
        write_file(folder + QStringLiteral("/text.jpg"), "hello");

        const CliRun quiet = run({"preview", folder});
        QCOMPARE(quiet.exit_code, 0);
        const QStringList lines = QString::fromUtf8(quiet.err).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &file : {empty, camera}) {
            const qsizetype naming = std::count_if(lines.begin(), lines.end(),
                                                   [&](const QString &line) { return line.contains(file); });
            QVERIFY2(naming == 1, qPrintable(quiet.err));
        }
        QVERIFY2(lines.contains(QStringLiteral("ExifTool reported problems with 2 files (--verbose shows its "
                                               "messages in full).")),
                 qPrintable(quiet.err));
        QVERIFY(!quiet.err.contains("回退批处理"));

        // --verbose keeps ExifTool's own lines, once per pass and per charset attempt.
        const CliRun verbose = run({"preview", "--verbose", folder});
        QCOMPARE(verbose.exit_code, 0);
        QVERIFY(verbose.err.count(QFile::encodeName(empty)) > 1);
        QVERIFY(verbose.err.contains("回退批处理"));
    }

    void names_that_are_not_utf8_are_listed_and_left_alone()
    {
        QTemporaryDir dir;
        const auto cleanup = qScopeGuard([&dir] { remove_names_not_utf8(dir.path()); });
        const QString folder = dir.filePath(QStringLiteral("Lyon"));
        const QString photo = make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0))).first();
        const QByteArray bytes = read_all(photo);
        const QByteArray raw = QFile::encodeName(folder) + "/caf\xe9.jpg";
        QVERIFY(write_raw_file(raw, bytes));
        const QString shown = folder + QStringLiteral("/caf\\xE9.jpg");

        const CliRun human = run({"preview", folder});
        QCOMPARE(human.exit_code, 0);
        QVERIFY2(QString::fromUtf8(human.out).contains(QStringLiteral("Skipped (name is not valid UTF-8):\n  ") + shown),
                 human.out.constData());
        QVERIFY(human.err.contains("⚠️ Skipped 1 files: name is not valid UTF-8"));
        const QJsonArray skipped = json_of(run({"preview", "--json", folder})).value("skipped").toArray();
        QCOMPARE(skipped, (QJsonArray{QJsonObject{{"path", shown}, {"reason", "name is not valid UTF-8"}}}));

        const CliRun renamed = run({"rename", "--yes", "--json", folder});
        QCOMPARE(renamed.exit_code, 0);
        QCOMPARE(json_of(renamed).value("actions").toArray().size(), 1);
        QVERIFY(!QFile::exists(photo));
        QCOMPARE(read_raw_file(raw), std::optional<QByteArray>(bytes));

        // Given on the command line, such a name is a usage error that shows its bytes.
        QProcess shell;
        shell.setProcessEnvironment(environment());
        shell.start(QStringLiteral("/bin/sh"), {"-c", "exec \"$0\" preview \"$(printf '%s/caf\\351.jpg' \"$1\")\"",
                                                QStringLiteral(VELLAMORINE_CLI_PATH), folder});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitCode(), 2);
        QVERIFY2(QString::fromUtf8(shell.readAllStandardError())
                     .startsWith(QStringLiteral("vellamorine-cli: '%1': name is not valid UTF-8").arg(shown)),
                 "raw argument");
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
