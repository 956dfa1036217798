// Where ExifTool comes from, how its messages and far dates show, and a file it fails on, through
// vellamorine-cli as a user runs it.
#include "cli_run.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Empty lines are dropped, so a test that looks at the line after another one does not see blank
// lines between them.
QStringList lines_of(const QByteArray &text)
{
    return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
}

// Runs a program to its end with the caller's environment and working folder, for tests that
// depend on either. The program can be replaced too, which lets a test run a copy of the CLI from
// another place.
CliRun run_in_folder(const QProcessEnvironment &env, const QString &working_folder,
    const QStringList &arguments, const QString &program = QStringLiteral(VELLAMORINE_CLI_PATH))
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(working_folder);
    process.start(program, arguments);
    // With its input closed, a program that reads standard input gets end of file instead of
    // waiting until the time limit.
    process.closeWriteChannel();
    CliRun result;
    // Reached when the program did not start or is still running after three minutes. The result
    // goes back unfilled, and the QProcess destructor kills what is still running.
    if (!process.waitForFinished(180000))
        return result;
    // The exit code means something only after a normal exit, so a crash is reported as -1 and
    // cannot pass for success.
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace

// Each test builds its own photos and home folder and then changes one part of the surroundings,
// such as PATH, the cache folder, the language or the ExifTool used. Only the isolated home of
// initTestCase is shared.
class TestCliExifTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    // The planted scripts leave a marker file and then hand over to the real ExifTool. A run that
    // used one would still print correct dates, so the marker is what gives it away.
    void exiftool_above_the_program_is_never_run()
    {
        // The program under a folder others could use; an "exiftool" planted in each folder above.
        QTemporaryDir dir;
        const QString program_folder = dir.filePath(QStringLiteral("shared/apps/vellamorine"));
        QVERIFY(QDir().mkpath(program_folder));
        const QString program = program_folder + QStringLiteral("/vellamorine-cli");
        // A copy is needed because the search under test depends on where the program lies; the
        // built one has other folders above it.
        QVERIFY(QFile::copy(QStringLiteral(VELLAMORINE_CLI_PATH), program));
        // The owner needs the execute right to start the copy, and nobody gets a write right, so
        // the program file itself gives no reason for a refusal.
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QString marker = dir.filePath(QStringLiteral("planted-ran"));
        // "shared/apps/exiftool" and "shared/exiftool/exiftool": a folder above, and its exiftool/ subfolder.
        for (const QString &above :
            { dir.filePath(QStringLiteral("shared/apps")), dir.filePath(QStringLiteral("shared/exiftool")) })
            write_script(above + QStringLiteral("/exiftool"),
                QStringLiteral("touch '%1'; exec /usr/bin/exiftool \"$@\"").arg(marker));
        // And a folder of PATH that others may write to, ahead of the real one.
        const QString open_folder = dir.filePath(QStringLiteral("open"));
        write_script(open_folder + QStringLiteral("/exiftool"),
            QStringLiteral("touch '%1'; exec /usr/bin/exiftool \"$@\"").arg(marker));
        // The script is written first, so the folder exists by now. chmod sets the mode exactly,
        // whereas a mode given at creation would be cut by the umask.
        QVERIFY(::chmod(QFile::encodeName(open_folder), 0777) == 0);

        const QString folder = dir.filePath(QStringLiteral("Lyon"));
        make_stamped_jpegs(folder, 2, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        QTemporaryDir home;
        QProcessEnvironment env = cli_environment(home.path());
        // The open folder stands first so that the search meets its script before the real
        // ExifTool in /usr/bin.
        env.insert(QStringLiteral("PATH"), open_folder + QStringLiteral(":/usr/bin:/bin"));
        // --exiftool-only makes the run depend on finding ExifTool even for plain JPEGs, and
        // --verbose makes it tell which candidates it refused.
        const CliRun run
            = run_in_folder(env, dir.path(), { "preview", "--exiftool-only", "--verbose", folder }, program);
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(!QFile::exists(marker), run.err.constData());
        // Both %1 are filled by the one arg call. The whole line is compared, so the reason must
        // name the folder that is open to others, not only the script.
        QVERIFY2(lines_of(run.err).contains(
                     QStringLiteral("ExifTool candidate refused: %1/exiftool (other users may change %1)")
                         .arg(open_folder)),
            run.err.constData());
        // The photos' date in the output shows that the search went on after the refusal and read
        // the files.
        QVERIFY2(run.out.contains("2022-04-05"), run.out.constData());
    }

    // A relative XDG_CACHE_HOME would put the cache wherever the user happens to stand. The test
    // runs in an empty folder of its own, where anything created stands out.
    void relative_cache_folder_is_ignored()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Lyon"));
        make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        const QString working = dir.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(working));
        QTemporaryDir home;
        QProcessEnvironment env = cli_environment(home.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("relative-cache"));
        const CliRun run = run_in_folder(env, working, { "preview", folder });
        QCOMPARE(run.exit_code, 0);
        // Hidden entries count as well, otherwise a dot folder left behind would go unnoticed.
        QVERIFY(QDir(working).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        // The cache must exist at its default place under the home folder, which shows that only
        // the bad value was ignored and caching was not turned off.
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral(".cache/vellamorine/metadata.sqlite"))));
    }

    // Breaks the cache twice, before a preview and between a rename and its undo, because the two
    // commands lose different things and must say so in different words.
    void cache_messages_say_what_happens()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Lyon"));
        make_stamped_jpegs(folder, 2, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        QTemporaryDir home;
        QProcessEnvironment env = cli_environment(home.path());
        // Set explicitly so that the program uses the very folder that break_cache spoils.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        const QString cache_folder = home.filePath(QStringLiteral(".cache/vellamorine"));
        // Puts a plain file where the cache folder belongs, so the folder can be neither opened
        // nor created. An existing folder has to go first, or the file could not take its name.
        const auto break_cache = [&] {
            QDir(cache_folder).removeRecursively();
            write_file(cache_folder, "not a folder");
        };

        // Read natively without a cache: no word of a cache that gave anything, nor of ExifTool reading all.
        break_cache();
        const CliRun preview = run_in_folder(env, dir.path(), { "preview", "--verbose", folder });
        QCOMPARE(preview.exit_code, 0);
        const QString previewed = QString::fromUtf8(preview.err);
        QVERIFY2(previewed.contains(QStringLiteral("): reading files without it")), qPrintable(previewed));
        QVERIFY2(!previewed.contains(QStringLiteral("came from the metadata cache")), qPrintable(previewed));
        QVERIFY2(!previewed.contains(QStringLiteral("every file with ExifTool")), qPrintable(previewed));

        // An undo reads no file: it only could not move the cache's entries back.
        QFile::remove(cache_folder);
        QCOMPARE(run_in_folder(env, dir.path(), { "rename", "--yes", folder }).exit_code, 0);
        break_cache();
        const CliRun undo = run_in_folder(env, dir.path(), { "undo", "--latest", "--yes" });
        QCOMPARE(undo.exit_code, 0);
        const QString undone = QString::fromUtf8(undo.err);
        QVERIFY2(undone.contains(QStringLiteral(
                     "the cache could not follow the renames; those files will be read again")),
            qPrintable(undone));
        // The expected message says "read again", which does not contain "reading", so this still
        // catches the preview's wording turning up in an undo.
        QVERIFY2(!undone.contains(QStringLiteral("reading")), qPrintable(undone));
    }

    void exiftool_messages_line_by_line_data()
    {
        // The header is looked for in the language of the run. The ExifTool line below it is the
        // same English text in both rows.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("header");
        QTest::newRow("English") << "C.UTF-8"
                                 << "Error detected during extracting metadata:";
        QTest::newRow("Chinese") << "zh_CN.UTF-8"
                                 << "提取元数据时检测到错误：";
    }

    void exiftool_messages_line_by_line()
    {
        QFETCH(QString, language);
        QFETCH(QString, header);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Damaged"));
        make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        // A file of zero bytes makes ExifTool report an error while the other photo reads well.
        // The returned path is the one expected in the message.
        const QString empty = write_file(folder + QStringLiteral("/empty.jpg"), QByteArray());
        QTemporaryDir home;
        QProcessEnvironment env = cli_environment(home.path());
        env.insert(QStringLiteral("LANG"), language);
        const CliRun run
            = run_in_folder(env, dir.path(), { "preview", "--verbose", "--exiftool-only", folder });
        // One unreadable file is reported but does not make the preview fail.
        QCOMPARE(run.exit_code, 0);
        // Each of ExifTool's messages on a line of its own, never a "\n" spelled out.
        QVERIFY2(!run.err.contains("\\n"), run.err.constData());
        const QStringList lines = lines_of(run.err);
        // indexOf matches a whole line, so a header run together with a message is not found and
        // gives -1. The check below also makes sure that a next line exists before it is read.
        const qsizetype at = lines.indexOf(header);
        QVERIFY2(at >= 0 && at + 1 < lines.size(), run.err.constData());
        QCOMPARE(lines.at(at + 1), QStringLiteral("Error: no metadata found in - %1").arg(empty));
    }

    void far_dates_data()
    {
        // Offsets are in minutes. The first two rows use 0 and test the date alone; the last two
        // use 840, which is 14 hours, to land on either side of the end of 9999.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("name"); // the start of the new name; empty: skipped
        QTest::newRow("the last second of 9999") << "9999:12:31 23:59:59"
                                                 << "0"
                                                 << "9999-12-31___001___Far";
        QTest::newRow("year 3000, printed unconverted by ExifTool") << "3000:01:02 03:04:05"
                                                                    << "0"
                                                                    << "3000-01-02___001___Far";
        // 23:59:59 plus 14 hours is 13:59:59 on 1 January 10000, outside the range, so no new name
        // is expected.
        QTest::newRow("the offset passes 9999") << "9999:12:31 23:59:59"
                                                << "840" << QString();
        // 09:59:59 plus 14 hours is 23:59:59 on the same day, the last second that still fits.
        QTest::newRow("the offset stays in 9999") << "9999:12:31 09:59:59"
                                                  << "840"
                                                  << "9999-12-31___001___Far";
    }

    void far_dates()
    {
        QFETCH(QString, date);
        QFETCH(QString, offset);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Far"));
        const QStringList files = make_stamped_jpegs(folder, 1, QDateTime(QDate(2022, 4, 5), QTime(11, 0)));
        QString error;
        // The photo is first made with an ordinary date, then its DateTimeOriginal is overwritten
        // with the far one.
        QVERIFY2(
            stamp_tags({ { files.first(), { "-DateTimeOriginal=" + date } } }, &error), qPrintable(error));
        // Read natively and with ExifTool alike.
        for (const QStringList &reader : { QStringList {}, QStringList { "--exiftool-only" } }) {
            // A new home for each reader keeps the second run from taking its answer from the
            // first one's metadata cache.
            QTemporaryDir home;
            const CliRun run = run_cli(home.path(),
                QStringList { "preview", "--tz-offset-minutes", offset } + reader + QStringList { folder });
            const QString out = QString::fromUtf8(run.out);
            const QString err = QString::fromUtf8(run.err);
            if (!name.isEmpty()) {
                QCOMPARE(run.exit_code, 0);
                QVERIFY2(out.contains("  ->  " + name), qPrintable(out + err));
                continue;
            }
            // A skipped file must show no rename at all, neither with a five-digit year nor with
            // some other date.
            QVERIFY2(!out.contains("10000-") && !out.contains("->"), qPrintable(out));
            // Said once, in this program's words.
            const QString warning
                = QStringLiteral("Warning: cannot read the date of IMG_0001.jpg, raw date: '%1', "
                                 "error: with the time-zone offset it falls outside the years 1 to 9999");
            // As ExifTool prints it, or as the native reader gives it.
            QVERIFY2(err.count(warning.arg(QStringLiteral("9999:12:31 23:59:59")))
                        + err.count(warning.arg(QStringLiteral("9999-12-31_23.59.59")))
                    == 1,
                qPrintable(err));
            QVERIFY2(!err.contains(QStringLiteral("does not match format")), qPrintable(err));
        }
    }

    void file_exiftool_fails_on_is_skipped_alone()
    {
        // Two photos and a video read; the file ExifTool hangs on is skipped with its reason.
        QTemporaryDir dir;
        const QString fake = dir.filePath(QStringLiteral("tools/exiftool"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("tools"))));
        QVERIFY(QFile::copy(QStringLiteral(VELLAMORINE_TEST_DATA_DIR "/fake_exiftool/exiftool"), fake));
        QVERIFY(QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QString folder = dir.filePath(QStringLiteral("Trip"));
        // The contents are no media, so the 2021-06-01 expected below can only come from the fake
        // ExifTool.
        for (const char *name : { "a.jpg", "b.jpg", "hang.jpg", "c.mov" })
            write_file(folder + u'/' + QLatin1String(name), "not a real file");
        QTemporaryDir home;
        QProcessEnvironment env = cli_environment(home.path());
        env.insert(QStringLiteral("RENAME_MEDIA_EXIFTOOL_PATH"), fake);
        // A limit of 2 seconds ends the wait on hang.jpg long before the three minutes
        // run_in_folder allows.
        env.insert(QStringLiteral("RENAME_MEDIA_EXIFTOOL_FILE_SECONDS"), QStringLiteral("2"));
        const CliRun run = run_in_folder(env, dir.path(), { "preview", "--exiftool-only", folder });
        QCOMPARE(run.exit_code, 0);
        const QStringList out = lines_of(run.out);
        // Three renames stand for a.jpg, b.jpg and c.mov: the file that hangs must not take the
        // others down with it, whatever their order.
        QCOMPARE(out.filter(QStringLiteral("  ->  2021-06-01___")).size(), 3);
        QVERIFY2(out.contains(QStringLiteral("Skipped (ExifTool took too long on this file):")),
            run.out.constData());
        QVERIFY2(
            run.out.contains(QFile::encodeName(folder + QStringLiteral("/hang.jpg"))), run.out.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliExifTool)
#include "test_cli_exiftool.moc"
