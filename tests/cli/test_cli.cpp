/*
 * Runs the command-line program as a separate process and checks its exit code, its two output
 * streams and the names left on disk. Most cases go through run(), which uses one temporary home
 * shared by the whole class, so a settings file or undo logs left there can reach later cases.
 * Cases that need a signal, a file-size limit or another user start a QProcess themselves. The
 * photos are made in a temporary folder of the case, with fixed capture times, so the expected new
 * names can be written out in full. The exit codes seen here are 0 for success or nothing to do, 1
 * for a failure, 2 for a refused call and 3 for a cancelled run.
 */
#include "cli_run.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include <unistd.h>

namespace {

// Qt Test calls the private slots one after another. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row. A failed check returns from
// the slot at once, so clean-up that must happen anyway sits in scope guards.
class TestCli : public QObject
{
    Q_OBJECT

private:
    // Shared by the cases: config.json and the vellamorine_recovery folder are placed in it. It is
    // deleted together with the test object.
    QTemporaryDir m_home;

    QProcessEnvironment environment() const { return cli_environment(m_home.path()); }

    // The default limit of 180000 ms is three minutes, room for runs that start ExifTool on many
    // photos.
    CliRun run(const QStringList &arguments, int timeout_ms = 180000) const
    {
        return run_cli_in(environment(), arguments, timeout_ms);
    }

    // Output that is not JSON gives an empty object, so a broken run shows up as a failed
    // comparison in the caller.
    static QJsonObject json_of(const CliRun &run) { return QJsonDocument::fromJson(run.out).object(); }

private slots:
    // Runs before the other cases. If a check fails here, Qt Test skips them all, so no case runs
    // without its own home.
    void initTestCase()
    {
        isolate_home();
        QVERIFY(m_home.isValid());
    }

    // The path "x" need not exist: these calls must be refused for their arguments, before the
    // path matters. Rows with two faults would not show which one was caught, so each call breaks
    // one rule.
    void bad_arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"move", "x"};
        QTest::newRow("unknown option") << QStringList{"preview", "--fast", "x"};
        QTest::newRow("digits too wide") << QStringList{"preview", "--digits", "9", "x"};
        QTest::newRow("filter unknown") << QStringList{"preview", "--filter=pictures", "x"};
        QTest::newRow("template unknown") << QStringList{"rename", "--template", "B1", "x"};
        // 900 minutes are 15 hours, past the +14 hours (840 minutes) the window's offset control
        // is held to.
        QTest::newRow("offset out of range") << QStringList{"preview", "--tz-offset-minutes", "900", "x"};
        // The option comes last, so no word is left to serve as its value.
        QTest::newRow("value missing") << QStringList{"preview", "x", "--filter"};
        QTest::newRow("yes on preview") << QStringList{"preview", "--yes", "x"};
        QTest::newRow("preview without path") << QStringList{"preview", "--json"};
        QTest::newRow("undo without log") << QStringList{"undo", "--yes"};
        QTest::newRow("undo with log and latest") << QStringList{"undo", "a.jsonl", "--latest"};
        QTest::newRow("template on undo") << QStringList{"undo", "--template", "A1", "--latest"};
        QTest::newRow("formats with argument") << QStringList{"formats", "x"};
        // Both folders exist, so the refusal is about their number and not about a path that is
        // not there.
        QTest::newRow("two folders") << QStringList{"preview", QDir::tempPath(), QDir::homePath()};
        QTest::newRow("cache without --clear") << QStringList{"cache"};
        QTest::newRow("no-cache on undo") << QStringList{"undo", "--no-cache", "--latest"};
    }

    // A refused call exits with 2 and leaves standard output empty, so a script that reads the
    // output never takes a usage text for a result. The error stream starts with the program's
    // name and also holds the usage.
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

    // Help that was asked for goes to standard output with exit code 0, unlike the usage text
    // after a bad call, which goes to the error stream.
    void help_version_and_formats()
    {
        const CliRun help = run({"--help"});
        QCOMPARE(help.exit_code, 0);
        QVERIFY(help.out.startsWith("Usage:"));
        const CliRun version = run({"--version"});
        QCOMPARE(version.exit_code, 0);
        QVERIFY(version.out.startsWith("vellamorine-cli "));
        const CliRun formats = run({"formats"});
        // Compared as a whole, so adding, dropping or reordering an extension has to be repeated
        // here.
        QCOMPARE(formats.out,
                 QByteArray("Photos: .3fr .arw .avif .bmp .cr2 .cr3 .crw .dcr .dng .erf .gif .heic .heif .iiq .jpeg "
                            ".jpg .jxl .kdc .mrw .nef .nrw .orf .pef .png .raf .raw .rw2 .rwl .sr2 .srf .srw .tif "
                            ".tiff .webp .x3f\n"
                            "Videos: .3g2 .3gp .avi .m2ts .m4v .mkv .mov .mp4 .mpeg .mpg .mts .webm\n"
                            "Sidecars (renamed with their media): .aae .srt .thm .xmp\n"));
    }

    // The second run of the same folder reads nothing from ExifTool; --no-cache leaves the cache alone
    // and `cache --clear` empties it.
    void metadata_cache_between_runs()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Lyon"));
        make_stamped_jpegs(folder, 3, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        // Shortens the verbose line to "from the cache/read with ExifTool", so "3/0" means that
        // all three came from the cache. The words "no line" keep a run that printed no such line
        // apart from one that counted zero.
        const auto counts = [](const CliRun &run) {
            const QRegularExpression line(QStringLiteral(
                "Metadata of (\\d+) files came from the metadata cache, (\\d+) were read with ExifTool."));
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(run.err));
            return match.hasMatch() ? match.captured(1) + u'/' + match.captured(2)
                                    : QStringLiteral("no line");
        };

        // Without --exiftool-only these photos would be read natively and the second number would
        // stay 0, so the option is needed to see the cache at work.
        const CliRun first = run({ "preview", "--verbose", "--exiftool-only", folder });
        QCOMPARE(first.exit_code, 0);
        QCOMPARE(counts(first), QStringLiteral("0/3"));
        const CliRun second = run({ "preview", "--verbose", "--exiftool-only", folder });
        QCOMPARE(counts(second), QStringLiteral("3/0"));
        // Cached values must lead to exactly the same preview text as fresh ones.
        QCOMPARE(second.out, first.out);
        const CliRun uncached = run({"preview", "--verbose", "--no-cache", folder});
        // With --no-cache the line about the cache is not printed at all. The names must still
        // agree with those of the first run.
        QCOMPARE(counts(uncached), QStringLiteral("no line"));
        QCOMPARE(uncached.out, first.out);

        const CliRun cleared = run({"cache", "--clear"});
        QCOMPARE(cleared.exit_code, 0);
        // The message goes to the error stream and names the database that was emptied.
        QVERIFY2(cleared.err.startsWith("Metadata cache cleared: ")
                && cleared.err.contains("/vellamorine/metadata.sqlite"), cleared.err.constData());
        // Back to 0/3: the clearing really removed the stored values, not just reported it.
        QCOMPARE(counts(run({ "preview", "--verbose", "--exiftool-only", folder })), QStringLiteral("0/3"));
        // Read natively, the stills need ExifTool neither the first time nor from the cache.
        QVERIFY(run({ "cache", "--clear" }).exit_code == 0);
        // The cache was cleared just before, so the three photos have to be read again, this time
        // without ExifTool.
        const CliRun native = run({ "preview", "--verbose", folder });
        QVERIFY2(native.err.contains("0 were read with ExifTool, 3 natively with libexiv2."),
            native.err.constData());
        QCOMPARE(native.out, first.out);
        // Values read natively are stored as well, so the next run takes all three from the cache.
        QCOMPARE(counts(run({ "preview", "--verbose", folder })), QStringLiteral("3/0"));
    }

    // Every file of the camera corpus gets the same name, or is skipped alike, whether its photos
    // are read natively or with ExifTool only.
    void corpus_names_agree_with_exiftool_only()
    {
        // The corpus lies outside the test's own data, so the case is skipped where it is not
        // installed.
        const QString corpus = corpus_dir();
        if (corpus.isEmpty())
            QSKIP("the shared camera corpus is not there");
        // Both runs leave the cache out. Otherwise the second could be answered with values the
        // first had stored, and the two ways of reading would not be compared.
        const CliRun native = run({ "preview", "--json", "--no-cache", corpus });
        const CliRun reference = run({ "preview", "--json", "--no-cache", "--exiftool-only", corpus });
        QCOMPARE(native.exit_code, 0);
        QCOMPARE(reference.exit_code, 0);
        const QJsonObject ours = json_of(native);
        const QJsonObject theirs = json_of(reference);
        // Guards the comparisons below: two empty lists would be equal too.
        QVERIFY(ours.value("rows").toArray().size() > 50);
        // Whole rows are compared in order, so a difference in any field of a row or in the
        // sorting fails, not just a different new name.
        QCOMPARE(ours.value("rows").toArray(), theirs.value("rows").toArray());
        QCOMPARE(ours.value("skipped").toArray(), theirs.value("skipped").toArray());
    }

    // Two programs filling the cache at the same time both succeed, and both folders are kept.
    void two_processes_fill_the_cache_at_once()
    {
        QTemporaryDir dir;
        QStringList folders;
        for (const QString &name : {QStringLiteral("Nice"), QStringLiteral("Nantes")}) {
            folders << dir.filePath(name);
            make_stamped_jpegs(folders.last(), 60, QDateTime(QDate(2022, 5, 6), QTime(9, 0)));
        }
        // Both processes are started before either is waited for; waiting inside the first loop
        // would run them one after the other. Sixty photos each give them time to overlap.
        QList<QProcess *> processes;
        for (const QString &folder : std::as_const(folders)) {
            // Owned by the test object, so a check that returns early does not leak the processes
            // not yet deleted below.
            auto *process = new QProcess(this);
            process->setProcessEnvironment(environment());
            process->start(QStringLiteral(VELLAMORINE_CLI_PATH), {"preview", "--verbose", folder});
            processes << process;
        }
        for (QProcess *process : std::as_const(processes)) {
            QVERIFY(process->waitForFinished(180000));
            QCOMPARE(process->exitCode(), 0);
            // A process that finds the database busy could go on without the cache and still exit
            // 0. The exit code alone would not show that, so the message is looked for.
            QVERIFY2(!process->readAllStandardError().contains("Metadata cache not used"),
                     "the cache gave up");
            delete process;
        }
        // Both folders must now come wholly from the cache, which shows that neither process
        // overwrote what the other had stored.
        for (const QString &folder : std::as_const(folders)) {
            const CliRun again = run({"preview", "--verbose", folder});
            QVERIFY2(again.err.contains("Metadata of 60 files came from the metadata cache, 0 were read"),
                     again.err.constData());
        }
    }

    void preview_json()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Lyon"));
        make_stamped_jpegs(folder, 2, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        // Made without a capture time, so it has to appear among the skipped files and not among
        // the rows.
        const QString undated = make_image(folder + QStringLiteral("/scan.jpg"));

        // The template id is given in lower case and must be accepted like "A3".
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
        // The parts in order for this template: day, folder, index with three digits, time,
        // original name.
        QCOMPARE(first.value("new").toString(), QStringLiteral("2022-04-05___Lyon___001___11.00.00__IMG_0001.jpg"));
        const QJsonObject skipped{{"path", QFileInfo(undated).absoluteFilePath()}, {"reason", "missing capture time"}};
        // Comparing the whole array also shows that nothing else was skipped.
        QCOMPARE(object.value("skipped").toArray(), QJsonArray{skipped});
        // Two stamped photos and the undated one: the preview added and removed nothing.
        QCOMPARE(list_names(folder).size(), 3);
    }

    // Checks three things about the settings file: its values serve as defaults, options on the
    // command line win over them, and the program does not rewrite the file.
    void saved_settings_are_defaults_and_stay_unwritten()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Nice"));
        make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        // The id is in lower case on purpose, and "mine" is a key the program has no use for. Any
        // rewriting of the file would probably change one of them or the spacing.
        const QByteArray saved("{\"naming_template_id\": \"a2\", \"daily_index_digits\": 2, \"mine\": 1}");
        const QString config = write_file(m_home.filePath(QStringLiteral("config.json")), saved);

        const CliRun stored = run({"preview", "--json", folder});
        // Two digits from the file give "01", and template A2 puts the index before the folder.
        QCOMPARE(json_of(stored).value("rows").toArray().at(0).toObject().value("new").toString(),
                 QStringLiteral("2022-04-05___01___Nice___11.00.00__IMG_0001.jpg"));
        // Four digits and A3 from the command line replace both stored values: "0001", now after
        // the folder.
        const CliRun overridden = run({"preview", "--json", "--digits", "4", "--template", "A3", folder});
        QCOMPARE(json_of(overridden).value("rows").toArray().at(0).toObject().value("new").toString(),
                 QStringLiteral("2022-04-05___Nice___0001___11.00.00__IMG_0001.jpg"));
        // Compared byte for byte, after both runs.
        QCOMPARE(read_all(config), saved);
        // The home is shared, so these settings would otherwise change the names later cases
        // expect.
        QFile::remove(config);
    }

    // "exiftool_only" in the settings file reads photos with ExifTool, as --exiftool-only does.
    void exiftool_only_setting_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QStringList>("options");
        // True when the photos are expected to be read natively, false when ExifTool has to read
        // them.
        QTest::addColumn<bool>("native");
        QTest::newRow("default") << QByteArray("{}") << QStringList() << true;
        QTest::newRow("setting on") << QByteArray(R"({"exiftool_only": true})") << QStringList() << false;
        // A stored number 0 counts as off, just like a false.
        QTest::newRow("setting off") << QByteArray(R"({"exiftool_only": 0})") << QStringList() << true;
        QTest::newRow("option") << QByteArray("{}") << QStringList { "--exiftool-only" } << false;
    }

    void exiftool_only_setting()
    {
        QFETCH(QByteArray, saved);
        QFETCH(QStringList, options);
        QFETCH(bool, native);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Nice"));
        make_stamped_jpegs(folder, 2, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        const QString config = write_file(m_home.filePath(QStringLiteral("config.json")), saved);
        // Runs however the case ends, so a failed row does not hand its settings to the next one.
        const auto remove = qScopeGuard([&config] { QFile::remove(config); });
        // With the cache left out the two photos are read on each run, so the line about the
        // reader always has something to count.
        const CliRun result
            = run(QStringList { "preview", "--verbose", "--no-cache" } + options + QStringList { folder });
        QCOMPARE(result.exit_code, 0);
        // The sentence must be there for the native rows and absent for the others; one comparison
        // covers both directions.
        QCOMPARE(result.err.contains("2 stills were read natively with libexiv2, 0 with ExifTool."), native);
    }

    // Counts name the sidecars apart from the media files; a day whose highest index needs more
    // digits than asked for is named in a warning line and in the JSON.
    void counts_and_index_wider_than_its_digits()
    {
        // Twelve photos of one day need an index up to 12, which fits two digits but not one. That
        // is the smallest kind of overflow, and both sides of it are tried.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Lyon"));
        const QStringList photos = make_stamped_jpegs(folder, 12, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        QCOMPARE(photos.size(), 12);
        // chopped(4) takes off ".jpg", so the sidecar gets the first photo's name with another
        // extension.
        write_file(photos.first().chopped(4) + QStringLiteral(".xmp"), "<x:xmpmeta/>");

        const CliRun wide = run({"preview", "--json", "--digits", "2", folder});
        QCOMPARE(wide.exit_code, 0);
        // The sidecar is counted on its own: 12 files and 1 sidecar, not 13 files.
        QCOMPARE(json_of(wide).value("renames").toObject(), (QJsonObject{{"files", 12}, {"sidecars", 1}}));
        QCOMPARE(json_of(wide).value("index_overflows").toArray(), QJsonArray());
        QVERIFY2(!wide.err.contains("Warning"), wide.err.constData());

        // Too few digits are a warning and not a failure, so the exit code stays 0.
        const CliRun narrow = run({"preview", "--json", "--digits", "1", folder});
        QCOMPARE(narrow.exit_code, 0);
        const QJsonObject object = json_of(narrow);
        QCOMPARE(object.value("index_digits").toInt(), 1);
        // Index 12 has two digits, so digits_needed is 2 although 1 was asked for.
        const QJsonObject overflow{{"day", "2022-04-05"}, {"highest_index", 12}, {"digits_needed", 2}};
        QCOMPARE(object.value("index_overflows").toArray(), QJsonArray{overflow});
        // The same folder without --json, to check the sentence a person reads.
        const CliRun text = run({"preview", "--digits", "1", folder});
        QCOMPARE(text.exit_code, 0);
        QVERIFY2(text.err.contains("Warning: 1 day needs more than 1 index digits (highest index in brackets): "
                                   "2022-04-05 (12). Its names will not sort in capture order; set Index to 2 "
                                   "digits."),
            text.err.constData());
        // Twelve photos and one sidecar are still there.
        QCOMPARE(list_names(folder).size(), 13);
    }

    // Renaming and undoing both change names, so both need either a yes on a terminal or --yes. A
    // run started from a test has no terminal to ask on and must refuse with 2.
    void refuses_without_terminal_or_yes()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Keep"));
        make_stamped_jpegs(folder, 2, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        const QStringList before = list_names(folder);
        const CliRun result = run({"rename", folder});
        QCOMPARE(result.exit_code, 2);
        QCOMPARE(list_names(folder), before);

        // Prepares a step that could really be undone: the file carries a name of the program's
        // own form and the log describes it. The refusal below can then only come from the lack of
        // a yes.
        const QString renamed
            = QDir(folder).filePath(QStringLiteral("2022-04-05___001___Keep___11.00.00__IMG_0001.jpg"));
        QVERIFY(QFile::rename(QDir(folder).filePath(before.first()), renamed));
        const QString log = write_file(dir.filePath(QStringLiteral("rename_undo_1.jsonl")),
            QStringLiteral("{\"type\": \"rename\", \"old\": \"%1\", \"new\": \"%2\"}\n")
                .arg(QDir(folder).filePath(before.first()), renamed)
                .toUtf8());
        QCOMPARE(run({"undo", log}).exit_code, 2);
        // The file still has its new name, so nothing was undone before the refusal.
        QVERIFY(QFile::exists(renamed));
    }

    // A log with nothing left to undo says so and exits 0: scripts tell "nothing to do" from a
    // failure. A log that cannot be read is a failure.
    void logs_with_nothing_to_undo_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QByteArray>("message");
        // The closing record says that the run was rolled back, so the rename recorded above it is
        // no longer in force.
        QTest::newRow("rolled back") << QByteArray("{\"type\": \"rename\", \"old\": \"/a\", \"new\": \"/b\"}\n"
                                                   "{\"error_count\": 1, \"rolled_back\": true, \"ops_count\": 1, "
                                                   "\"type\": \"meta\"}\n")
                                     << 0 << QByteArray("This log indicates the rename was rolled back automatically.");
        // A closing record alone, as left by a run that renamed nothing.
        QTest::newRow("no steps") << QByteArray("{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 0, "
                                                "\"type\": \"meta\"}\n")
                                  << 0 << QByteArray("No recovery actions found in this log.");
        // The rename_failed record cancels the rename with the same two paths, which leaves no
        // step to take back.
        QTest::newRow("every rename failed (a write-protected card)")
            << QByteArray("{\"type\": \"rename\", \"old\": \"/card/A.jpg\", \"new\": \"/card/2022-04-05___001___A.jpg\"}\n"
                          "{\"type\": \"rename_failed\", \"old\": \"/card/A.jpg\", \"new\": \"/card/2022-04-05___001___A.jpg\"}\n"
                          "{\"error_count\": 1, \"rolled_back\": false, \"ops_count\": 0, \"type\": \"meta\"}\n")
            << 0 << QByteArray("Nothing to undo: this run renamed no file.");
        QTest::newRow("garbage") << QByteArray("not json\n") << 1 << QByteArray("Damaged undo log: 1 line could not be read");
        // Here a rename is on record and was not rolled back, but its file is gone. Something
        // should have been undone and could not be, so this is exit code 1 and not 0.
        QTest::newRow("no step's file is there")
            << QByteArray(
                   "{\"type\": \"rename\", \"old\": \"/gone/A.jpg\", \"new\": "
                   "\"/gone/2022-04-05___001___x__A.jpg\"}\n"
                   "{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 1, \"type\": \"meta\"}\n")
            << 1
            << QByteArray("Nothing can be undone in the run of an unknown time in /gone (1 step): no file it "
                          "renamed is under its new name.");
    }

    void logs_with_nothing_to_undo()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, exit_code);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        const QString log = write_file(dir.filePath(QStringLiteral("log.jsonl")), content);
        // --yes takes the question out of the way, so the outcome depends on the log's content
        // alone.
        const CliRun result = run({"undo", "--yes", log});
        QCOMPARE(result.exit_code, exit_code);
        QVERIFY2(result.err.contains(message), result.err.constData());
    }

    void failures_say_why_data()
    {
        QTest::addColumn<QStringList>("arguments"); // @missing, @empty, @notes, @photo stand for paths
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("message");
        // The paths are known only when the case runs, so the table holds words starting with @
        // and failures_say_why() puts the real paths in. @fifo works the same way.
        const QString missing = QStringLiteral("no such file or folder: '@missing'");
        const QString no_media = QStringLiteral("No supported media files found.");
        QTest::newRow("missing folder") << QStringList{"preview", "@missing"} << 2 << missing;
        QTest::newRow("missing folder, verbose") << QStringList{"preview", "--verbose", "@missing"} << 2 << missing;
        // One path that is not there stops the whole call; the photo given beside it must not be
        // renamed.
        QTest::newRow("one missing file among files") << QStringList{"rename", "--yes", "@photo", "@missing"} << 2
                                                      << missing;
        QTest::newRow("missing undo log") << QStringList{"undo", "--yes", "@missing"} << 2 << missing;
        // The folder exists but holds just a text file. That is a run without a result, exit code
        // 1, and not a wrong call.
        QTest::newRow("folder without media") << QStringList{"preview", "@empty"} << 1 << no_media;
        QTest::newRow("folder without media, json") << QStringList{"preview", "--json", "@empty"} << 1 << no_media;
        QTest::newRow("folder without media, verbose") << QStringList{"rename", "--yes", "--verbose", "@empty"} << 1
                                                       << no_media;
        QTest::newRow("a text file") << QStringList{"preview", "@notes"} << 1 << no_media;
        // A folder cannot be a log. It exists, so the message differs from the one for a missing
        // path.
        QTest::newRow("undo of a folder")
            << QStringList { "undo", "--yes", "@empty" } << 1 << QStringLiteral("Not a regular file: @empty");
        // Opening a FIFO for reading waits for a writer, and here none ever comes. The program has
        // to look at the kind of file first, or it would hang until the time limit.
        QTest::newRow("undo of a FIFO")
            << QStringList { "undo", "--yes", "@fifo" } << 1 << QStringLiteral("Not a regular file: @fifo");
    }

    void failures_say_why()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("empty"));
        // Also gives the folder "empty" its only content, a file that is not a medium.
        write_file(empty + QStringLiteral("/readme.txt"));
        const QString photo
            = make_stamped_jpegs(dir.filePath(QStringLiteral("Keep")), 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)))
                  .first();
        const QHash<QString, QString> paths = { { "@missing", dir.filePath(QStringLiteral("no/such/place")) },
            { "@empty", empty }, { "@notes", empty + QStringLiteral("/readme.txt") }, { "@photo", photo },
            { "@fifo", dir.filePath(QStringLiteral("pipe.jsonl")) } };
        // Makes the FIFO for the undo row. The name is encoded by Qt because mkfifo takes bytes.
        QCOMPARE(::mkfifo(QFile::encodeName(paths.value("@fifo")).constData(), 0600), 0);
        // An argument is replaced only when it is a placeholder as a whole; words such as
        // "preview" come back unchanged as the default value.
        for (QString &argument : arguments)
            argument = paths.value(argument, argument);
        // In the messages the placeholder stands inside a sentence, so it is replaced within the
        // text.
        for (const QString &name :
            { QStringLiteral("@missing"), QStringLiteral("@empty"), QStringLiteral("@fifo") })
            message.replace(name, paths.value(name));

        const CliRun result = run(arguments);
        QCOMPARE(result.exit_code, exit_code);
        QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
        // In this table exit code 2 occurs only for paths that are not there, so the line must
        // start with the program's name and this reason.
        if (exit_code == 2)
            QVERIFY(result.err.startsWith("vellamorine-cli: no such file or folder: "));
        QVERIFY(QFile::exists(photo)); // nothing ran
    }

    // Runs started in the same second each get their own log: undo --latest takes back the last
    // run only, the earlier runs stay undoable, and a second undo has nothing to do.
    void same_second_runs_and_undo_twice()
    {
        QTemporaryDir dir;
        // Names of the coming seconds already taken, as by runs that started in them.
        const QString recovery = m_home.filePath(QStringLiteral("vellamorine_recovery"));
        // Takes the log names of the next 120 seconds, starting now. Whichever of them a run
        // starts in, the plain name is already used and the run has to find another.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList taken;
        for (int second = 0; second < 120; ++second)
            taken << write_file(QDir(recovery).filePath(QStringLiteral("rename_undo_%1.jsonl")
                                                            .arg(now.addSecs(second).toString(QStringLiteral("yyyyMMdd_HHmmss")))),
                                "{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 0, \"type\": \"meta\"}\n");
        // Removes the whole folder at the end, so these logs are not "latest" for a later case.
        const auto cleanup = qScopeGuard([&] { QDir(recovery).removeRecursively(); });
        QStringList logs;
        QHash<QString, QStringList> before;
        // Two runs, first a and then b, each with its own folder. The names before each run are
        // kept for the comparison after the undo.
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
            const QString folder = dir.filePath(name);
            make_stamped_jpegs(folder, 2, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
            before.insert(name, list_names(folder));
            const CliRun renamed = run({"rename", "--yes", "--json", folder});
            QCOMPARE(renamed.exit_code, 0);
            logs << json_of(renamed).value("undo_log").toString();
        }
        QVERIFY2(QRegularExpression(QStringLiteral("_\\d+\\.jsonl$")).match(logs.at(1)).hasMatch(), qPrintable(logs.at(1)));
        // Two runs must not write into one log, or undoing one would touch the other's files.
        QVERIFY(logs.at(0) != logs.at(1));
        for (const QString &path : std::as_const(taken)) // they would be later runs than both
            QFile::remove(path);

        // The latest run is b, so only b's names return.
        const CliRun undone = run({"undo", "--latest", "--yes"});
        QCOMPARE(undone.exit_code, 0);
        QCOMPARE(list_names(dir.filePath(QStringLiteral("b"))), before.value(QStringLiteral("b")));
        // Folder a still has its new names: --latest reached back one run and no further.
        QVERIFY(list_names(dir.filePath(QStringLiteral("a"))) != before.value(QStringLiteral("a")));
        // The same log a second time: exit code 0 with a message, and the names of b stay as they
        // were restored.
        const CliRun again = run({"undo", "--yes", logs.at(1)});
        QCOMPARE(again.exit_code, 0);
        QVERIFY2(again.err.contains("Nothing to undo: this log was already undone."), again.err.constData());
        QCOMPARE(list_names(dir.filePath(QStringLiteral("b"))), before.value(QStringLiteral("b")));
        // The older run can still be undone by naming its log.
        QCOMPARE(run({"undo", "--yes", logs.at(0)}).exit_code, 0);
        QCOMPARE(list_names(dir.filePath(QStringLiteral("a"))), before.value(QStringLiteral("a")));
    }

    // Log names carry local time: a run in New York started after one in Paris gets a name six
    // hours "earlier". Latest means the run that started last, and the undo names the run it takes
    // back.
    void undo_latest_follows_the_start_whatever_the_zone()
    {
        QTemporaryDir dir;
        const QString recovery = m_home.filePath(QStringLiteral("vellamorine_recovery"));
        const auto cleanup = qScopeGuard([&] { QDir(recovery).removeRecursively(); });
        QHash<QString, QStringList> before;
        QStringList logs;
        // Paris runs first and New York second, so New York is the latest run although its local
        // clock is behind.
        for (const QString &zone : { QStringLiteral("Europe/Paris"), QStringLiteral("America/New_York") }) {
            // Takes the part after the slash as folder name, "Paris" or "New_York".
            const QString folder = dir.filePath(zone.section(u'/', 1));
            make_stamped_jpegs(folder, 2, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
            before.insert(folder, list_names(folder));
            QProcessEnvironment env = environment();
            // Set for this one process only, so the test itself and the later runs keep their own
            // zone.
            env.insert(QStringLiteral("TZ"), zone);
            const CliRun renamed = run_cli_in(env, { "rename", "--yes", "--json", folder });
            QCOMPARE(renamed.exit_code, 0);
            logs << json_of(renamed).value("undo_log").toString();
        }
        // Confirms that the case tests what it means to: at one moment it may be 18 o'clock in
        // Paris and 12 in New York, so the older log has the greater name. Picking the greatest
        // name would take the wrong run.
        QVERIFY2(logs.at(0) > logs.at(1), qPrintable(logs.join(u' '))); // the names sort the wrong way

        const CliRun history = run({ "history", "--json" });
        QCOMPARE(history.exit_code, 0);
        const QJsonArray runs = QJsonDocument::fromJson(history.out).object().value("runs").toArray();
        QVERIFY2(runs.size() == 2, history.out.constData());
        // The history lists the newest run first, by its start.
        QCOMPARE(runs.at(0).toObject().value("undo_log").toString(), logs.at(1));

        const QString paris = dir.filePath(QStringLiteral("Paris"));
        const QString new_york = dir.filePath(QStringLiteral("New_York"));
        const CliRun undone = run({ "undo", "--latest", "--yes" });
        QCOMPARE(undone.exit_code, 0);
        // New York's names are back while Paris keeps its new ones.
        QCOMPARE(list_names(new_york), before.value(new_york));
        QVERIFY(list_names(paris) != before.value(paris));
        // Trimmed first, because the final line break would otherwise leave an empty last element.
        const QByteArray last_line = undone.err.trimmed().split('\n').constLast();
        QVERIFY2(last_line.startsWith("Recovery completed: the run of ")
                && last_line.contains(new_york.toUtf8()) && last_line.endsWith(" (2 steps)."),
            undone.err.constData());
    }

    // Logs written by someone else: only steps the program could have written are replayed, the
    // rest are refused and named, also without --verbose; damaged lines are counted.
    void crafted_and_damaged_logs_data()
    {
        QTest::addColumn<QByteArray>("tail"); // log lines after a good step; @ is the photo folder
        QTest::addColumn<QByteArray>("message");
        const QByteArray named = "2022-04-05___001___x__B.jpg";
        // The old path leads out of the photo folder by "..", so undoing it would move the file
        // elsewhere.
        QTest::newRow("into another folder")
            << QByteArray("{\"type\": \"rename\", \"old\": \"@/../B.jpg\", \"new\": \"@/" + named + "\"}\n")
            << QByteArray("Not restored: @/" + named + " (refused: not in the same folder)");
        // Here the path to restore is a directory; folder_2022 is made below, so the step is
        // refused for its kind and not for a missing file.
        QTest::newRow("a folder") << QByteArray("{\"type\": \"rename\", \"old\": \"@/B.jpg\", \"new\": \"@/folder_2022\"}\n")
                                  << QByteArray("Not restored: @/folder_2022 (refused: not a file)");
        // A plain file that does exist, but under a name without the form the program gives. A log
        // must not be able to move it.
        QTest::newRow("a system-like name") << QByteArray("{\"type\": \"rename\", \"old\": \"@/B.jpg\", \"new\": \"@/passwd\"}\n")
                                            << QByteArray("Not restored: @/passwd (refused: not a name this program writes)");
        QTest::newRow("a cut line") << QByteArray("{\"type\": \"rename\", \"old\": \"@/B.jp\n")
                                    << QByteArray("Damaged undo log: 1 line could not be read");
        // The NUL is added as a single character, because a string literal turned into a
        // QByteArray would end at it.
        QTest::newRow("a NUL byte") << QByteArray("{\"type\": \"rename\", \"old\": \"@/B") + '\0' + ".jpg\"}\n"
                                    << QByteArray("Damaged undo log: 1 line could not be read");
    }

    void crafted_and_damaged_logs()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("photos")));
        // The file of the good step, which stands before the crafted line in the log. Its return
        // shows that one refused line does not stop the rest.
        const QString good = write_file(QString::fromUtf8(folder) + QStringLiteral("/2022-04-05___002___x__A.jpg"), "a");
        write_file(QString::fromUtf8(folder) + QStringLiteral("/2022-04-05___001___x__B.jpg"), "b");
        write_file(QString::fromUtf8(folder) + QStringLiteral("/passwd"), "root:x:0:0");
        QDir().mkpath(QString::fromUtf8(folder) + QStringLiteral("/folder_2022"));
        // Entries pair a name with its content, as in "A.jpg=a", so a file swapped for another
        // would be noticed as well as a changed name.
        const QStringList before = folder_state(QString::fromUtf8(folder));
        QByteArray content = "{\"type\": \"rename\", \"old\": \"@/A.jpg\", \"new\": \"@/2022-04-05___002___x__A.jpg\"}\n" + tail
            + "{\"error_count\": 0, \"rolled_back\": false, \"ops_count\": 2, \"type\": \"meta\"}\n";
        // The placeholder is filled in as encoded bytes, in the log and in the expected message
        // alike.
        content.replace('@', folder);
        message.replace('@', folder);
        const QString log = write_file(dir.filePath(QStringLiteral("crafted.jsonl")), content);

        const CliRun result = run({"undo", "--yes", log});
        // Exit code 1 although one step was restored, since the log could not be followed
        // completely.
        QCOMPARE(result.exit_code, 1);
        QVERIFY2(result.err.contains(message), result.err.constData());
        // The good step is taken back; nothing else moved.
        QVERIFY(!QFile::exists(good));
        QCOMPARE(read_all(QString::fromUtf8(folder) + QStringLiteral("/A.jpg")), QByteArray("a"));
        QStringList after = folder_state(QString::fromUtf8(folder));
        // The good step is the only permitted difference. Its entry is taken out of both lists,
        // and what remains must be equal.
        after.removeAll(QStringLiteral("A.jpg=a"));
        QStringList expected = before;
        expected.removeAll(QStringLiteral("2022-04-05___002___x__A.jpg=a"));
        QCOMPARE(after, expected);
        QVERIFY(QFileInfo(QString::fromUtf8(folder) + QStringLiteral("/folder_2022")).isDir());
    }

    // Control characters in names never reach the terminal raw: escaped in every text line, exact
    // in JSON.
    void control_characters_in_names_are_escaped()
    {
        QTemporaryDir dir;
        // An escape sequence that would set a terminal's window title, placed in the folder name,
        // because folder names are printed too.
        const QString folder = dir.filePath(QStringLiteral("Esc\x1b]0;title\x07"));
        const QString photo = make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0))).first();
        // ESC[2J clears a terminal's screen. U+009B is a single character that does the work of
        // ESC and [ together, so looking for ESC alone would not be enough.
        const QString odd = folder + QStringLiteral("/IMG\x1b[2J\x9b.jpg");
        QVERIFY(QFile::rename(photo, odd));
        // A right-to-left override would show "IMG_\u202Egnp.exe.jpg" as "IMG_gpj.exe.png".
        const QString turned = folder + QStringLiteral("/IMG_\u202Egnp.exe.jpg");
        QVERIFY(QFile::copy(odd, turned));

        // Tells whether control characters got through unescaped. Line breaks are allowed, as the
        // output has lines of its own. U+009B and U+202E take several bytes in UTF-8, so they are
        // looked for in the decoded text and not byte by byte.
        const auto raw_controls = [](const QByteArray &bytes) {
            return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) {
                           const auto byte = static_cast<unsigned char>(c);
                           return (byte < 0x20 && byte != '\n') || byte == 0x7f;
                       })
                || QString::fromUtf8(bytes).contains(QChar(0x9b))
                || QString::fromUtf8(bytes).contains(QChar(0x202E));
        };
        const CliRun text = run({"preview", "--verbose", folder});
        QCOMPARE(text.exit_code, 0);
        QVERIFY2(!raw_controls(text.out) && !raw_controls(text.err), text.out.constData());
        QVERIFY2(text.out.contains("IMG\\x1B[2J\\x9B.jpg"), text.out.constData());
        QVERIFY(text.out.contains("Esc\\x1B]0;title\\x07:"));
        QVERIFY2(text.out.contains("IMG_\\u202Egnp.exe.jpg"), text.out.constData());
        // JSON has its own escapes for such characters, so a reader gets the exact names back and
        // can open the files.
        const QJsonArray rows = json_of(run({"preview", "--json", folder})).value("rows").toArray();
        QStringList originals;
        for (const QJsonValue &row : rows)
            originals << row.toObject().value("original").toString();
        // The case is about the spelling of the names and not about the order of the rows.
        originals.sort();
        QCOMPARE(originals,
            (QStringList { QStringLiteral("IMG\x1b[2J\x9b.jpg"), QStringLiteral("IMG_\u202Egnp.exe.jpg") }));

        // Renaming prints names through other messages than the preview does, so it is checked
        // separately.
        const CliRun renamed = run({"rename", "--yes", "--verbose", folder});
        QCOMPARE(renamed.exit_code, 0);
        QVERIFY2(!raw_controls(renamed.out) && !raw_controls(renamed.err), renamed.err.constData());
    }

    // Files whose new name would not fit are kept and listed; so are folders that cannot be read
    // (run as an unprivileged user: root reads every folder).
    void names_too_long_and_unreadable_folders_are_listed()
    {
        QTemporaryDir dir;
        // When the tests run as root the program is started as another user below, who must be
        // able to enter the temporary folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        const QString root = dir.filePath(QStringLiteral("Root"));
        make_stamped_jpegs(root, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        // The folder's name goes into the new name. Day, index and separators take 19 characters,
        // and with 240 more the name passes 255 bytes, the usual limit for one name, before the
        // time and the original name are added.
        const QString long_one = make_stamped_jpegs(root + u'/' + QString(240, u'L'), 1,
                                                    QDateTime(QDate(2022, 4, 5), QTime(12, 0))).first();
        const QString locked = root + QStringLiteral("/locked");
        make_stamped_jpegs(locked, 1, QDateTime(QDate(2022, 4, 5), QTime(13, 0)));
        // Opens the tree to the other user. It has to come before the next step, or it would open
        // the locked folder again.
        QVERIFY(QProcess::execute(QStringLiteral("chmod"), {"-R", "a+rwX", dir.path()}) == 0);
        // Without read permission the folder cannot be listed.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);

        QProcess process;
        QProcessEnvironment env = environment();
        // The home goes into the folder opened above, where the other user may write.
        env.insert(QStringLiteral("HOME"), dir.path());
        process.setProcessEnvironment(env);
        const bool root_user = ::geteuid() == 0;
        // Root reads every folder whatever its permissions, so the program is started under the
        // unprivileged id 65534 with no extra groups.
        if (root_user)
            process.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                      QStringLiteral(VELLAMORINE_CLI_PATH), "preview", "--json", root});
        else
            process.start(QStringLiteral(VELLAMORINE_CLI_PATH), {"preview", "--json", root});
        QVERIFY(process.waitForFinished(180000));
        const QByteArray out = process.readAllStandardOutput();
        // Restored before the checks, since a failed check returns at once and the temporary
        // folder could then not be cleared.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A failure without any output means that the program did not get to run, for instance
        // because the other user cannot reach it. With output, the checks below decide.
        if (root_user && process.exitCode() != 0 && out.isEmpty())
            QSKIP("root cannot run the tool as an unprivileged user here");
        const QJsonArray skipped = QJsonDocument::fromJson(out).object().value("skipped").toArray();
        QVERIFY2(skipped.contains(QJsonObject{{"path", long_one}, {"reason", "new name too long for the file system"}}), out.constData());
        QVERIFY2(skipped.contains(QJsonObject{{"path", locked}, {"reason", "folder cannot be read: Permission denied"}}), out.constData());
    }

    // Why a log could not be made is said without --verbose; a run that rolled back says how many
    // names changed and how many went back.
    void outcome_words()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Words"));
        make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        QTemporaryDir home;
        // A plain file takes the name of the recovery folder, so that folder cannot be made and
        // neither can the undo log.
        write_file(home.filePath(QStringLiteral("vellamorine_recovery")), "a file where the folder goes");
        QProcess process;
        QProcessEnvironment env = environment();
        // A home of its own, because the shared one must keep a usable place for the recovery
        // folder.
        env.insert(QStringLiteral("HOME"), home.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELLAMORINE_CLI_PATH), {"rename", "--yes", folder});
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(180000));
        // No undo log means no renaming: the run fails with 1.
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // The message has to name the folder that could not be made, not just say that something
        // failed.
        QVERIFY2(err.contains(QStringLiteral("Error: cannot create undo log file (cannot create folder %1)")
                                  .arg(home.filePath(QStringLiteral("vellamorine_recovery")))),
                 qPrintable(err));
    }

    // ExifTool may complain about one file several times. The normal output names a damaged file
    // once and adds a count; --verbose passes the messages on.
    void exiftool_messages_once_per_file()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Damaged"));
        make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        const QString empty = write_file(folder + QStringLiteral("/empty.jpg"), QByteArray());
        // A real camera file, so that after the cut there is metadata for ExifTool to complain
        // about.
        const QString camera = copy_corpus_file(QStringLiteral("exif-samples/Canon_40D.jpg"), folder + "/cut.jpg");
        QVERIFY(!camera.isEmpty());
        QFile cut(camera);
        QVERIFY(cut.resize(3000)); // a camera file cut short: ExifTool warns about it
        write_file(folder + QStringLiteral("/text.jpg"), "hello");

        const CliRun quiet = run({"preview", folder});
        QCOMPARE(quiet.exit_code, 0);
        const QStringList lines = QString::fromUtf8(quiet.err).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &file : {empty, camera}) {
            // Counts lines and not occurrences, so each of the two files must be named in exactly
            // one line.
            const qsizetype naming = std::count_if(lines.begin(), lines.end(),
                                                   [&](const QString &line) { return line.contains(file); });
            QVERIFY2(naming == 1, qPrintable(quiet.err));
        }
        QVERIFY2(lines.contains(QStringLiteral("ExifTool reported problems with 2 files (--verbose shows its "
                                               "messages in full).")),
                 qPrintable(quiet.err));
        // How the reading is organised inside is a detail for --verbose.
        QVERIFY(!quiet.err.contains("fallback batch"));

        // --verbose keeps ExifTool's own lines, once per pass and per charset attempt.
        const CliRun verbose = run({"preview", "--verbose", folder});
        QCOMPARE(verbose.exit_code, 0);
        // The same file that was named in one line before now turns up repeatedly.
        QVERIFY(verbose.err.count(QFile::encodeName(empty)) > 1);
        QVERIFY(verbose.err.contains("fallback batch"));
    }

    void names_that_are_not_utf8_are_listed_and_left_alone()
    {
        QTemporaryDir dir;
        // Declared after the temporary folder, so it runs before that folder is deleted. The raw
        // names are removed by a helper of their own first.
        const auto cleanup = qScopeGuard([&dir] { remove_names_not_utf8(dir.path()); });
        const QString folder = dir.filePath(QStringLiteral("Lyon"));
        const QString photo = make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0))).first();
        const QByteArray bytes = read_all(photo);
        // The byte E9 is an accented e in Latin-1, but followed by a dot it is not valid UTF-8.
        // The path is put together as bytes because a QString could not carry it.
        const QByteArray raw = QFile::encodeName(folder) + "/caf\xe9.jpg";
        QVERIFY(write_raw_file(raw, bytes));
        // The form in which the program shows the name: the odd byte as a backslash, x and two hex
        // digits.
        const QString shown = folder + QStringLiteral("/caf\\xE9.jpg");

        const CliRun human = run({"preview", folder});
        QCOMPARE(human.exit_code, 0);
        QVERIFY2(QString::fromUtf8(human.out).contains(QStringLiteral("Skipped (name is not valid UTF-8):\n  ") + shown),
                 human.out.constData());
        QVERIFY(human.err.contains("⚠️ Skipped 1 file: name is not valid UTF-8"));
        // JSON text has to be valid Unicode, so the escaped form is used there too.
        const QJsonArray skipped = json_of(run({"preview", "--json", folder})).value("skipped").toArray();
        QCOMPARE(skipped, (QJsonArray{QJsonObject{{"path", shown}, {"reason", "name is not valid UTF-8"}}}));

        const CliRun renamed = run({"rename", "--yes", "--json", folder});
        QCOMPARE(renamed.exit_code, 0);
        // One action for two files: the photo with the readable name was renamed, the other was
        // not.
        QCOMPARE(json_of(renamed).value("actions").toArray().size(), 1);
        QVERIFY(!QFile::exists(photo));
        // Still under its raw name and with the same content.
        QCOMPARE(read_raw_file(raw), std::optional<QByteArray>(bytes));

        // Given on the command line, such a name is a usage error that shows its bytes.
        QProcess shell;
        shell.setProcessEnvironment(environment());
        // QProcess takes its arguments as QString, so the raw byte cannot be passed directly. The
        // shell's printf makes it from octal 351, which is hex E9, and exec puts the program in
        // the shell's place so that its exit code is the one seen.
        shell.start(QStringLiteral("/bin/sh"), {"-c", "exec \"$0\" preview \"$(printf '%s/caf\\351.jpg' \"$1\")\"",
                                                QStringLiteral(VELLAMORINE_CLI_PATH), folder});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitCode(), 2);
        QVERIFY2(QString::fromUtf8(shell.readAllStandardError())
                     .startsWith(QStringLiteral("vellamorine-cli: '%1': name is not valid UTF-8").arg(shown)),
                 "raw argument");
    }

    // The plain round trip: rename a folder, undo the latest run and find the old names again. The
    // folder's own name starts with a date here.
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
        // The log named in the result must exist by the time the program ends, since it is what an
        // undo needs.
        QVERIFY(QFile::exists(object.value("undo_log").toString()));
        // Without this the comparison after the undo would also pass for a run that renamed
        // nothing.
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
        // Sixty renames write far more than the 3000 bytes allowed below, so the log reaches the
        // limit in the middle of the run.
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
        // Checked before the exit code, which means nothing for a process ended by a signal.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        // "File too large" is the system's text for a write past the limit, so this shows that the
        // run failed for the intended reason.
        QVERIFY2(err.contains("Warning: failed to write undo log: File too large"), err.constData());
        const QJsonObject object = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QCOMPARE(object.value("success").toBool(), false);
        QCOMPARE(object.value("rolled_back").toBool(), true);
        QCOMPARE(list_names(folder), before);
        // The run stopped early and did not go through all sixty before rolling back.
        QVERIFY(object.value("actions").toArray().size() < 60);

        // In words: how many names changed, and that all went back.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; exec prlimit --fsize=3000 \"$0\" rename --yes \"$1\""),
                       QStringLiteral(VELLAMORINE_CLI_PATH), folder});
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(180000));
        const QString words = QString::fromUtf8(process.readAllStandardError());
        // The number is left open, because how many steps fit into 3000 bytes depends on the
        // length of the paths.
        QVERIFY2(QRegularExpression(QStringLiteral("\nFailed: \\d+ files renamed, then all renamed back: no name changed\\.\n"))
                     .match(words).hasMatch(),
                 qPrintable(words));
        // The second run started from restored names and must leave them restored as well.
        QCOMPARE(list_names(folder), before);
    }

    // Ctrl-C while photos with sidecars are renamed: the run ends after the photo in progress and
    // its sidecar, never between them.
    void interrupted_rename_never_parts_a_photo_from_its_sidecar()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Pairs"));
        // With 600 photos the run lasts long enough for the signal to arrive before its end.
        const QStringList photos
            = make_stamped_jpegs(folder, 600, QDateTime(QDate(2021, 1, 1), QTime(0, 0)), 13);
        // Gives each photo a sidecar of the same base name, with the photo's original file name as
        // content.
        for (const QString &photo : photos)
            write_file(photo.chopped(4) + QStringLiteral(".xmp"), QFileInfo(photo).fileName().toUtf8());

        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(
            QStringLiteral(VELLAMORINE_CLI_PATH), { "rename", "--yes", "--verbose", "--json", folder });
        process.closeWriteChannel();
        QByteArray err;
        // Waits for the first reported rename, so the signal cannot arrive while metadata is still
        // being read. The output is collected, because one message may arrive in two pieces.
        QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("Renamed [index"), 180000);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(180000));
        // A cancelled run has its own code, apart from success and failure.
        QCOMPARE(process.exitCode(), 3);
        const QJsonObject object = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QCOMPARE(object.value("message").toString(), QStringLiteral("Cancelled"));
        const int steps = int(object.value("actions").toArray().size());
        // 600 photos with a sidecar each are 1200 steps. Fewer than that shows that the run was
        // really cut short, and an even number that it did not stop between a photo and its
        // sidecar.
        QVERIFY2(steps > 0 && steps < 1200 && steps % 2 == 0, qPrintable(QString::number(steps)));

        // Each sidecar still holds the name of its photo, whichever name that is now.
        const QStringList names = list_names(folder);
        // No file was lost or overwritten on the way.
        QCOMPARE(names.size(), 1200);
        for (const QString &name : names) {
            if (!name.endsWith(QLatin1String(".jpg")))
                continue;
            // Pairs are matched by the name without its extension, so this holds for renamed and
            // untouched photos alike.
            const QString sidecar = name.chopped(4) + QStringLiteral(".xmp");
            QVERIFY2(names.contains(sidecar), qPrintable(name));
        }
    }

    // A cache that cannot be used says so once, without --verbose; clearing it says why it failed.
    void unusable_cache_is_reported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); // a part of the reason clearing gives
        QTest::newRow("cache folder is a file") << "folder-is-file"
                                                << "cannot create the folder";
        // The reason is empty because it is not pinned down for this fault. An empty text is
        // contained in any message, so this row checks the start of the message and the path.
        QTest::newRow("database path is a folder") << "database-is-folder"
                                                   << "";
        QTest::newRow("read-only database") << "read-only"
                                            << "failed: attempt to write a readonly database";
    }

    void unusable_cache_is_reported()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString caches = dir.filePath(QStringLiteral("caches"));
        const QString cache_folder = caches + QStringLiteral("/vellamorine");
        const QString database = cache_folder + QStringLiteral("/metadata.sqlite");
        const QString folder = dir.filePath(QStringLiteral("Lyon"));
        make_stamped_jpegs(folder, 2, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        QProcessEnvironment env = environment();
        // These faults are set up in a cache of the case's own, so the shared one stays usable for
        // other cases.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), caches);
        if (fault == QLatin1String("folder-is-file")) {
            // A plain file where the cache folder should go, so the folder cannot be made.
            write_file(cache_folder, "not a folder");
        } else if (fault == QLatin1String("database-is-folder")) {
            QVERIFY(QDir().mkpath(database));
        } else {
            // Permissions do not hold back the superuser, so this fault cannot be set up as root.
            if (::geteuid() == 0)
                QSKIP("the superuser writes into read-only files");
            // The database has to exist before it can be made read-only, so a normal run creates
            // it first.
            QVERIFY(run_cli_in(env, { "preview", folder }).exit_code == 0); // made and filled
            QVERIFY(QFile::setPermissions(database, QFileDevice::ReadOwner));
        }
        // Gives back write permission however the case ends. For the other two faults there is no
        // database file, and the call changes nothing that matters.
        const auto restore = qScopeGuard(
            [&] { QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });

        const CliRun preview = run_cli_in(env, { "preview", folder });
        // The cache is a help and not a condition: the preview succeeds without it.
        QCOMPARE(preview.exit_code, 0);
        // Exactly once, although two photos are looked up.
        QCOMPARE(QString::fromUtf8(preview.err).count(QStringLiteral("Metadata cache not used")), 1);

        const CliRun cleared = run_cli_in(env, { "cache", "--clear" });
        // Clearing was the whole task here, so not being able to do it is a failure.
        QCOMPARE(cleared.exit_code, 1);
        const QString words = QString::fromUtf8(cleared.err);
        // The message must be about clearing and name the database. The word "reading" would mean
        // that the text for a failed look-up was used instead.
        QVERIFY2(
            words.startsWith(QStringLiteral("Error: metadata cache could not be cleared (") + database + u')')
                && words.contains(reason) && !words.contains(QLatin1String("reading")),
            qPrintable(words));
    }

    // Checks that a cancelled run leaves a log that matches what was done, by counting its lines
    // and by undoing from it.
    void interrupted_rename_leaves_a_complete_log()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Many"));
        // Enough files for both signals to arrive long before the last rename.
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
        // A second signal handled by the system's default action would end the process here, and
        // the log would lack its closing record.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 3);
        const QJsonObject object = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QCOMPARE(object.value("message").toString(), QStringLiteral("Cancelled"));
        const int steps = int(object.value("actions").toArray().size());
        // The run was stopped while renaming, neither before the first step nor after the last.
        QVERIFY(steps > 0 && steps < 2000);

        const QString log = object.value("undo_log").toString();
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Trimmed first, so the final line break does not count as another line: 40 steps must
        // give 42.
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), steps + 2); // the run record, the steps, the closing record
        // The closing record has to state the same number of steps as the program's own result.
        QVERIFY(lines.last().contains(QByteArray("\"ops_count\": ") + QByteArray::number(steps)));

        const CliRun undone = run({"undo", "--yes", log});
        QCOMPARE(undone.exit_code, 0);
        // The real proof of a complete log: replaying it brings back every old name.
        QCOMPARE(list_names(folder), before);
    }
};

} // namespace

// Provides main() without a graphical application, so the tests need no display.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
