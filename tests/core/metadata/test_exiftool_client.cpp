// Finding ExifTool, running one command, and reading its streams.
#include "metadata/exiftool_client.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>
#include <optional>

namespace {

// Checks how ExifTool is searched for, judged fit to run, started, stopped and read, using small
// shell scripts in temporary folders that stand in for the real program. Test functions with a
// data table run once for each row, and the expected texts carry marks such as {dir} that are
// replaced once the folder is known. The environment variables and PATH are state shared by the
// whole process, so they are reset around every row. A search is tested at two levels: the bare
// list of candidates, and a client that tries them and keeps the first that passes. The later
// tests run child processes against a clock, then check pure text functions on fixed input.
const QString kUnset = QStringLiteral("<unset>");

// A variable that is set but empty is a different case from one that is not set, so the mark
// removes the variable while an empty QString sets it to nothing.
void set_env(const char *name, const QString &value)
{
    if (value == kUnset)
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

// Text without the mark comes back unchanged, so kUnset can pass through here and still be
// recognised by set_env.
QString expand(QString text, const QString &dir)
{
    return text.replace(QStringLiteral("{dir}"), dir);
}

// The candidates come by value, so drawing from them here moves this copy on and not the caller's.
// The list is shorter than count when the search ends first.
QStringList take(ExifToolCandidates candidates, int count)
{
    QStringList list;
    while (list.size() < count) {
        const std::optional<QString> next = candidates.next();
        if (!next)
            break;
        list.append(*next);
    }
    return list;
}

// The limit of 10000 makes a search that never ends show up as a wrong list instead of a hanging
// test.
QStringList take_all(ExifToolCandidates candidates)
{
    return take(std::move(candidates), 10000);
}

// Signal 0 delivers nothing and only asks whether the pid can be signalled. A child that has ended
// but was not yet waited for still counts as alive, so a false result also shows that it was
// reaped.
bool process_alive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

} // namespace

// Qt Test finds the tests by their slots and pairs each one with its table by the _data suffix, so
// the two must be renamed together. Q_OBJECT in a .cpp file is why the moc output is included at
// the very end.
class TestExifToolClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void candidates_from_environment_data();
    void candidates_from_environment();
    void candidates_order_and_duplicates_data();
    void candidates_order_and_duplicates();
    void check_timeout_rule_data();
    void check_timeout_rule();
    void check_available_data();
    void check_available();
    void never_a_folder_above_the_program();
    void unsafe_candidates_data();
    void unsafe_candidates();
    void refused_candidates_are_not_run_data();
    void refused_candidates_are_not_run();
    void missing_exiftool_gives_not_found();
    void not_found_message_data();
    void not_found_message();

    void run_capture_data();
    void run_capture();
    void run_capture_that_cannot_start();

    void decode_bytes_data();
    void decode_bytes();
    void stderr_summary_data();
    void stderr_summary();
    void normalize_error_text_data();
    void normalize_error_text();
    void re_match_is_anchored_at_start();

private:
    // One folder for the whole run, so files written by one row are still there in the next. Tests
    // that change permissions make a folder of their own.
    QTemporaryDir m_dir;
    QByteArray m_path;
    QString m_exe_folder;
};

void TestExifToolClient::initTestCase()
{
    isolate_home();
    QVERIFY(m_dir.isValid());
    // Some tests replace PATH, and cleanup puts this value back after each row.
    m_path = qgetenv("PATH");
    // The canonical path has symbolic links resolved. The expected candidates are compared as
    // plain text, so they must start from the same spelling of the folder.
    m_exe_folder = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
}

// Runs before every row. Without it, a variable set in the shell that starts the tests would put
// its own candidate at the front.
void TestExifToolClient::init()
{
    qunsetenv("RENAME_MEDIA_EXIFTOOL_PATH");
    qunsetenv("EXIFTOOL_PATH");
}

// Runs after every row, also when a check failed and left the test function early, so a changed
// PATH does not reach the next row.
void TestExifToolClient::cleanup()
{
    qputenv("PATH", m_path);
    qunsetenv("RENAME_MEDIA_EXIFTOOL_PATH");
    qunsetenv("EXIFTOOL_PATH");
}

void TestExifToolClient::candidates_from_environment_data()
{
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<QStringList>("expected_first");

    // A setting that names a folder becomes four candidates in just this order. The names are
    // written out here, so a change of order in the searched names shows up in this table.
    const QStringList folder_names
        = { QStringLiteral("{dir}/tools/exiftool.exe"), QStringLiteral("{dir}/tools/exiftool(-k).exe"),
              QStringLiteral("{dir}/tools/exiftool"), QStringLiteral("{dir}/tools/exiftool(-k)") };
    // The rows check only the start of the list: this entry shows that the search moves on to the
    // program's own folder once the setting is used up.
    const QString first_base = QStringLiteral("{exe}/exiftool.exe");

    QTest::newRow("folder") << QStringLiteral("{dir}/tools") << kUnset
                            << folder_names + QStringList { first_base };
    // A path that does not exist is still produced, as it stands; passing over it is left to the
    // check that tries to run it.
    QTest::newRow("missing file tried as given, then the search goes on")
        << QStringLiteral("{dir}/nowhere/exiftool") << kUnset
        << QStringList { QStringLiteral("{dir}/nowhere/exiftool"), first_base };
    QTest::newRow("both set: the first wins")
        << QStringLiteral("{dir}/tools") << QStringLiteral("{dir}/other/exiftool")
        << folder_names + QStringList { first_base };
    // Here the first variable is set to an empty text, which must count as no setting and let the
    // second one through.
    QTest::newRow("first empty: the second is used")
        << QString() << QStringLiteral("{dir}/other/exiftool")
        << QStringList { QStringLiteral("{dir}/other/exiftool"), first_base };
    QTest::newRow("neither set") << kUnset << kUnset << QStringList { first_base };
}

void TestExifToolClient::candidates_from_environment()
{
    QFETCH(QString, primary);
    QFETCH(QString, secondary);
    QFETCH(QStringList, expected_first);

    // The "folder" rows need tools to exist, since only then is the setting a folder to be
    // expanded. The folders nowhere and other are not made, so those settings stay single paths.
    QDir().mkpath(m_dir.path() + QStringLiteral("/tools"));
    set_env("RENAME_MEDIA_EXIFTOOL_PATH", expand(primary, m_dir.path()));
    set_env("EXIFTOOL_PATH", expand(secondary, m_dir.path()));
    for (QString &entry : expected_first)
        entry = expand(entry, m_dir.path()).replace(QStringLiteral("{exe}"), m_exe_folder);

    // Whatever the variables say, the bare name must come last, so PATH is the final resort.
    const QStringList all = take_all(iter_exiftool_candidates());
    QCOMPARE(all.mid(0, expected_first.size()), expected_first);
    QCOMPARE(all.last(), QStringLiteral("exiftool"));
    // The second variable may appear only when the first is empty. In the row with both set, a
    // fallback to the second after the first fails would be caught here.
    QVERIFY(!all.contains(expand(QStringLiteral("{dir}/other/exiftool"), m_dir.path())) || primary.isEmpty());
}

void TestExifToolClient::candidates_order_and_duplicates_data()
{
    QTest::addColumn<QString>("explicit_setting");
    QTest::addColumn<QStringList>("bases");
    QTest::addColumn<int>("platform");
    QTest::addColumn<QStringList>("expected");

    // Builds the block expected for one folder from the same name list the search uses, so a new
    // name needs no change in this table. The separator differs for the Windows row.
    const auto names_in = [](const QString &folder, const QString &separator = QStringLiteral("/")) {
        QStringList list;
        for (const QString &name : EXIFTOOL_EXECUTABLE_NAMES)
            list.append(folder + separator + name);
        return list;
    };
    const QString bare = QStringLiteral("exiftool");

    QTest::newRow("folder, then its exiftool subfolder, then the bare name")
        << QString() << QStringList { QStringLiteral("/opt/a"), QStringLiteral("/opt/b") }
        << int(OsPlatform::Other)
        << names_in(QStringLiteral("/opt/a")) + names_in(QStringLiteral("/opt/a/exiftool"))
            + names_in(QStringLiteral("/opt/b")) + names_in(QStringLiteral("/opt/b/exiftool"))
            + QStringList { bare };
    // All three spellings clean to /opt/a, so duplicates must be judged on the cleaned path: three
    // bases give the same list as one.
    QTest::newRow("a folder reached twice is produced once")
        << QString()
        << QStringList { QStringLiteral("/opt/a"), QStringLiteral("/opt/./a/"), QStringLiteral("/opt/a") }
        << int(OsPlatform::Other)
        << names_in(QStringLiteral("/opt/a")) + names_in(QStringLiteral("/opt/a/exiftool"))
            + QStringList { bare };
    // The bases differ in case and in slashes but are one folder on Windows. The first spelling is
    // kept, with its slashes turned: C:/Tools gives C:\Tools, and c:\tools adds nothing.
    QTest::newRow("windows folds case when judging duplicates")
        << QString() << QStringList { QStringLiteral("C:/Tools"), QStringLiteral("c:\\tools") }
        << int(OsPlatform::Windows)
        << names_in(QStringLiteral("C:\\Tools"), QStringLiteral("\\"))
            + names_in(QStringLiteral("C:\\Tools\\exiftool"), QStringLiteral("\\")) + QStringList { bare };
    // The setting is not entered among the paths already seen. So /opt/a/exiftool comes first as
    // the setting and once more in its place among the names of /opt/a.
    QTest::newRow("explicit candidates may come again")
        << QStringLiteral("/opt/a/exiftool") << QStringList { QStringLiteral("/opt/a") }
        << int(OsPlatform::Other)
        << QStringList { QStringLiteral("/opt/a/exiftool") } + names_in(QStringLiteral("/opt/a"))
            + names_in(QStringLiteral("/opt/a/exiftool")) + QStringList { bare };
}

void TestExifToolClient::candidates_order_and_duplicates()
{
    QFETCH(QString, explicit_setting);
    QFETCH(QStringList, bases);
    QFETCH(int, platform);
    QFETCH(QStringList, expected);
    QCOMPARE(take_all(ExifToolCandidates(explicit_setting, bases, OsPlatform(platform))), expected);
}

// The index counts from 0, so the sixth try is index 5. With an explicit setting, indexes 0 to 5
// get 15 seconds and index 6 drops to 5; without one even index 0 gets 5.
void TestExifToolClient::check_timeout_rule_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("has_explicit");
    QTest::addColumn<int>("seconds");
    QTest::newRow("explicit, first try") << 0 << true << 15;
    QTest::newRow("explicit, sixth try") << 5 << true << 15;
    QTest::newRow("explicit, seventh try") << 6 << true << 5;
    QTest::newRow("no explicit setting, first try") << 0 << false << 5;
    QTest::newRow("no explicit setting, sixth try") << 5 << false << 5;
}

void TestExifToolClient::check_timeout_rule()
{
    QFETCH(int, index);
    QFETCH(bool, has_explicit);
    QFETCH(int, seconds);
    QCOMPARE(exiftool_check_timeout_seconds(index, has_explicit), seconds);
}

void TestExifToolClient::check_available_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected_path");
    QTest::addColumn<QString>("expected_version"); // "{real}": the installed ExifTool's

    QTest::newRow("folder holding a working exiftool")
        << QStringLiteral("RENAME_MEDIA_EXIFTOOL_PATH") << QStringLiteral("{dir}/good")
        << QStringLiteral("{dir}/good/exiftool") << QStringLiteral("99.01");
    // The bad script prints a version but exits with 1, so a believable output alone must not be
    // enough to pass.
    QTest::newRow("failing program passed over, found on PATH")
        << QStringLiteral("EXIFTOOL_PATH") << QStringLiteral("{dir}/bad/exiftool") << QStringLiteral("{path}")
        << QStringLiteral("{real}");
    QTest::newRow("missing file passed over, found on PATH")
        << QStringLiteral("RENAME_MEDIA_EXIFTOOL_PATH") << QStringLiteral("{dir}/missing/exiftool")
        << QStringLiteral("{path}") << QStringLiteral("{real}");
}

void TestExifToolClient::check_available()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, expected_path);
    QFETCH(QString, expected_version);

    // Any first argument but -ver ends with exit code 2, so the check must ask with exactly that.
    // The spaces and blank line around 99.01 must be trimmed from the stored version.
    write_script(m_dir.path() + QStringLiteral("/good/exiftool"),
        QStringLiteral("[ \"$1\" = -ver ] || exit 2\nprintf '  99.01\\n\\n'"));
    write_script(m_dir.path() + QStringLiteral("/bad/exiftool"), QStringLiteral("echo 1.0; exit 1"));
    qputenv(variable.toLatin1().constData(), expand(value, m_dir.path()).toUtf8());

    // The program on PATH is run by the path it was checked at.
    const QStringList on_path = exiftool_path_candidates(QStringLiteral("exiftool"));
    // These rows need an ExifTool on PATH; on a machine without one the test fails here instead of
    // skipping.
    QVERIFY(!on_path.isEmpty());
    expected_path.replace(QStringLiteral("{path}"), on_path.first());

    ExifToolClient client;
    QVERIFY(client.check_available());
    QCOMPARE(client.exiftool_path, expand(expected_path, m_dir.path()));
    // The installed version differs between machines, so it is asked for at run time instead of
    // being written into the table.
    if (expected_version == QLatin1String("{real}")) {
        QProcess real;
        real.start(QStringLiteral("/usr/bin/exiftool"), { QStringLiteral("-ver") });
        QVERIFY(real.waitForFinished(30000));
        expected_version = QString::fromLocal8Bit(real.readAllStandardOutput()).trimmed();
    }
    QCOMPARE(client.exiftool_version, expected_version);
}

void TestExifToolClient::never_a_folder_above_the_program()
{
    // Under a shared folder (the program in /tmp/x/y), a folder above it may hold anyone's "exiftool".
    QCOMPARE(exiftool_base_folders(OsPlatform::Other), QStringList { m_exe_folder });
    // On macOS one more folder counts, the Resources folder beside the program's own: a program in
    // /A/Contents/MacOS adds /A/Contents/Resources. cleanPath removes the ".." so that the texts
    // compare equal.
    QCOMPARE(exiftool_base_folders(OsPlatform::MacOS),
        (QStringList { m_exe_folder, QDir::cleanPath(m_exe_folder + QStringLiteral("/../Resources")) }));
    // init has removed both variables, so all that is left are the base folders and the bare name.
    const QStringList all = take_all(iter_exiftool_candidates());
    for (const QString &candidate : all) {
        const QString folder = QFileInfo(candidate).absolutePath();
        // The bare name is let through by itself, because its absolutePath would be the current
        // directory and say nothing about where it is found.
        QVERIFY2(candidate == QLatin1String("exiftool") || folder == m_exe_folder
                || folder == m_exe_folder + QStringLiteral("/exiftool"),
            qPrintable(candidate));
    }
}

void TestExifToolClient::unsafe_candidates_data()
{
    QTest::addColumn<QString>("layout"); // how the candidate and its folder are made
    QTest::addColumn<QString>("refused"); // the start of the reason ("{dir}": the test's folder); empty: safe

    QTest::newRow("own program in an own folder") << "own" << QString();
    QTest::newRow("shared folder with the sticky bit, own program") << "sticky" << QString();
    QTest::newRow("program others may change") << "group-writable-file"
                                               << "other users may change {dir}/";
    QTest::newRow("folder others may change") << "world-writable-folder"
                                              << "other users may change {dir}/";
    QTest::newRow("program of another user") << "foreign"
                                             << "{dir}/";
    QTest::newRow("link to a program others may change") << "link"
                                                         << "other users may change {dir}/";
}

void TestExifToolClient::unsafe_candidates()
{
    QFETCH(QString, layout);
    QFETCH(QString, refused);

    // A fresh folder for each row, so permissions set by one layout cannot decide the result of
    // the next.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("tools"));
    QVERIFY(QDir().mkpath(folder));
    QString program = write_script(folder + QStringLiteral("/exiftool"), QStringLiteral("echo 12.57"));
    const auto mode
        = [](const QString &path, mode_t bits) { return ::chmod(QFile::encodeName(path), bits) == 0; };
    // Sets the bits outright, so the starting point does not depend on how the script was written
    // or on the umask. Each layout then changes one thing from here.
    QVERIFY(mode(program, 0755));
    if (layout == QLatin1String("sticky")) {
        // In a folder with the sticky bit, users cannot delete or rename files owned by others.
        // That is why 01777 is accepted here while 0777 below is refused.
        QVERIFY(mode(folder, 01777));
    } else if (layout == QLatin1String("group-writable-file")) {
        // Adds write permission for the group only; that alone must be enough for a refusal.
        QVERIFY(mode(program, 0775));
    } else if (layout == QLatin1String("world-writable-folder")) {
        // The program itself stays at 0755, but whoever may write to its folder can put another
        // file in its place.
        QVERIFY(mode(folder, 0777));
    } else if (layout == QLatin1String("foreign")) {
        // Giving a file away needs superuser rights, so an ordinary run skips this row.
        if (::geteuid() != 0)
            QSKIP("only the superuser can give a file to another user");
        QVERIFY(::chown(QFile::encodeName(program), 65534, 65534) == 0);
    } else if (layout == QLatin1String("link")) {
        // The folder holding the link stays as it was and only the target's folder is open to
        // others, so the refusal can come only from following the link.
        const QString shared = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(mode(shared, 0777));
        const QString target = write_script(shared + QStringLiteral("/real"), QStringLiteral("echo 12.57"));
        QVERIFY(mode(target, 0755));
        // QFile::link does not replace an existing file, so the script must go before the link can
        // take its name.
        QVERIFY(QFile::remove(program));
        QVERIFY(QFile::link(target, program));
    }
    const std::optional<QString> reason = exiftool_unsafe_reason(program);
    // A reason must be present exactly when the row expects one. When the check fails, the message
    // shows the reason given, or "safe" if there was none.
    QVERIFY2(reason.has_value() == !refused.isEmpty(), qPrintable(reason.value_or(QStringLiteral("safe"))));
    if (reason && layout == QLatin1String("foreign"))
        QVERIFY2(reason->endsWith(QStringLiteral(" belongs to another user")), qPrintable(*reason));
    if (reason)
        QVERIFY2(reason->startsWith(expand(refused, dir.path())), qPrintable(*reason));
}

void TestExifToolClient::refused_candidates_are_not_run_data()
{
    QTest::addColumn<QString>("variable"); // empty: the program is planted in a folder of PATH
    QTest::addColumn<QString>("expected"); // the command that passes the check

    QTest::newRow("planted first on PATH") << QString() << "{dir}/good/exiftool";
    // This row meets the planted program twice, through the variable and again as the first on
    // PATH, yet it must be listed as refused only once.
    QTest::newRow("named by EXIFTOOL_PATH") << "EXIFTOOL_PATH"
                                            << "{dir}/good/exiftool";
}

void TestExifToolClient::refused_candidates_are_not_run()
{
    QFETCH(QString, variable);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString marker = dir.filePath(QStringLiteral("planted-ran"));
    const QString planted = write_script(
        shared + QStringLiteral("/exiftool"), QStringLiteral("touch '%1'; echo 66.6").arg(marker));
    // Only the folder is opened to others, so the reason expected below names the folder and not
    // the program.
    QVERIFY(::chmod(QFile::encodeName(shared), 0777) == 0);
    write_script(dir.filePath(QStringLiteral("good/exiftool")), QStringLiteral("echo 12.57"));
    // PATH holds just these two folders, the refused one first, so an installed ExifTool cannot be
    // the one that passes.
    qputenv("PATH", (shared + u':' + dir.filePath(QStringLiteral("good"))).toUtf8());
    if (!variable.isEmpty())
        qputenv(variable.toLatin1().constData(), planted.toUtf8());

    ExifToolClient client;
    QVERIFY(client.check_available());
    QCOMPARE(client.exiftool_path, expand(expected, dir.path()));
    QCOMPARE(client.exiftool_version, QStringLiteral("12.57"));
    QVERIFY(!QFile::exists(marker));
    QCOMPARE(client.refused_candidates.size(), 1);
    QCOMPARE(client.refused_candidates.first().path, planted);
    QCOMPARE(
        client.refused_candidates.first().reason, QStringLiteral("other users may change %1").arg(shared));
}

void TestExifToolClient::missing_exiftool_gives_not_found()
{
    // With PATH empty and both variables removed by init, the bare name at the end of the search
    // leads nowhere.
    qputenv("PATH", QByteArray());
    ExifToolClient client;
    // A client can be checked more than once. A failed check must clear what an earlier one found,
    // or callers would go on using a path that no longer works.
    client.exiftool_path = QStringLiteral("stale");
    client.exiftool_version = QStringLiteral("stale");
    QVERIFY(!client.check_available());
    QCOMPARE(client.exiftool_path, QString());
    QCOMPARE(client.exiftool_version, QString());
    QCOMPARE(exiftool_not_found_message(),
        QStringLiteral(
            "Error: ExifTool was not found.\n"
            "How to fix:\n"
            "1) Install ExifTool via your package manager (e.g. apt/yum/pacman).\n"
            "2) Or place exiftool next to the app executable (in an exiftool/ folder).\n"
            "3) Or use Help > ExifTool Setup for guidance.\n"
            "You can also set EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH to the ExifTool executable path."));
}

// Covers Windows and macOS by naming the platform. The wording for other systems is checked in
// missing_exiftool_gives_not_found, through the call without an argument.
void TestExifToolClient::not_found_message_data()
{
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("expected");
    const QString head = QStringLiteral("Error: ExifTool was not found.\nHow to fix:\n");
    const QString tail = QStringLiteral(
        "You can also set EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH to the ExifTool executable path.");
    QTest::newRow("windows") << int(OsPlatform::Windows)
                             << head
            + QStringLiteral(
                "1) Windows ZIP build: put exiftool\\exiftool.exe AND exiftool\\exiftool_files\\ next to "
                "Vellamorine.exe.\n"
                "2) Or use Help > ExifTool Setup to configure environment (Windows).\n")
            + tail;
    QTest::newRow("macos") << int(OsPlatform::MacOS)
                           << head
            + QStringLiteral("1) Install ExifTool system-wide (e.g. Homebrew: brew install exiftool).\n"
                             "2) Or in a bundled .app build, place exiftool at "
                             "Vellamorine.app/Contents/Resources/exiftool/exiftool.\n"
                             "3) Or use Help > ExifTool Setup to open the bundled ExifTool installer (.pkg) "
                             "if available.\n")
            + tail;
}

void TestExifToolClient::not_found_message()
{
    QFETCH(int, platform);
    QFETCH(QString, expected);
    QCOMPARE(exiftool_not_found_message(OsPlatform(platform)), expected);
}

// In these rows a run that was stopped has exit code -1 and empty streams, even where the child
// had already printed something. The lower time limits sit a little under the expected moment, and
// the upper ones leave room for a slow machine.
void TestExifToolClient::run_capture_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("cancel_after_ms"); // -1: never
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("timed_out");
    QTest::addColumn<int>("min_ms");
    QTest::addColumn<int>("max_ms");

    QTest::newRow("exit code and both streams")
        << QStringLiteral("printf 'out\\n'; printf 'err\\n' >&2; exit 3") << 10 << -1 << 3
        << QByteArray("out\n") << QByteArray("err\n") << false << false << 0 << 8000;
    // Both amounts are larger than a pipe usually holds. The child would block on a full pipe if
    // its output were read only after it ended, or if one stream were read to its end before the
    // other.
    QTest::newRow("output beyond a pipe's buffer is drained while the child runs")
        << QStringLiteral(
               "head -c 300000 /dev/zero | tr '\\000' a; head -c 200000 /dev/zero | tr '\\000' b >&2")
        << 20 << -1 << 0 << QByteArray(300000, 'a') << QByteArray(200000, 'b') << false << false << 0
        << 15000;
    // exec puts sleep in place of the shell under the same pid, so killing that pid leaves no
    // grandchild behind holding the pipes open.
    QTest::newRow("time-out kills a hanging child and drops its output")
        << QStringLiteral("echo partial; exec sleep 30") << 1 << -1 << -1 << QByteArray() << QByteArray()
        << false << true << 900 << 4000;
    // A time-out of 0 must not end the run at once: the child has to live until the cancel at 300
    // ms, and the outcome must not say timed out.
    QTest::newRow("cancel stops a hanging child")
        << QStringLiteral("echo partial; exec sleep 30") << 0 << 300 << -1 << QByteArray() << QByteArray()
        << true << false << 250 << 2500;
    // The shell ignores TERM, so only the kill after the grace second ends it: 300 ms plus 1000 ms
    // gives about 1300, hence the lower limit of 1250.
    QTest::newRow("cancel kills a child that ignores the request after the grace second")
        << QStringLiteral("trap '' TERM; while :; do sleep 0.1; done") << 0 << 300 << -1 << QByteArray()
        << QByteArray() << true << false << 1250 << 4000;
}

void TestExifToolClient::run_capture()
{
    QFETCH(QString, script);
    QFETCH(int, timeout);
    QFETCH(int, cancel_after_ms);
    QFETCH(int, exit_code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(bool, cancelled);
    QFETCH(bool, timed_out);
    QFETCH(int, min_ms);
    QFETCH(int, max_ms);

    const QString pid_file = m_dir.path() + QStringLiteral("/child.pid");
    // The rows share this path. A file left by the row before would let a child that never ran
    // pass with an old pid.
    QFile::remove(pid_file);
    // The child writes its own pid before the row's script begins. Giving both texts to one arg
    // call fills the places in a single pass, so a percent sign and digit in the path would not be
    // filled again.
    const QString program = write_script(m_dir.path() + QStringLiteral("/child.sh"),
        QStringLiteral("echo $$ > '%1'\n%2").arg(pid_file, script));
    ExifToolClient client;
    QElapsedTimer clock;
    clock.start();
    // Asked again and again during the run. With -1 it never says yes, and otherwise it does so
    // from the given moment on, measured by the same clock as the limits below.
    const ExifToolCancelCallback cancel
        = [&] { return cancel_after_ms >= 0 && clock.elapsed() >= cancel_after_ms; };
    const ExifToolRunOutcome outcome = client._run_exiftool_capture({ program }, timeout, cancel);
    const qint64 elapsed = clock.elapsed();

    QVERIFY(!outcome.start_error);
    QCOMPARE(outcome.exit_code, exit_code);
    // Compares the sizes first, so a lost part of the 300000 bytes is reported as two numbers.
    QCOMPARE(outcome.stdout_bytes.size(), out.size());
    QCOMPARE(outcome.stdout_bytes, out);
    QCOMPARE(outcome.stderr_bytes, err);
    QCOMPARE(outcome.cancelled, cancelled);
    QCOMPARE(outcome.timed_out, timed_out);
    QVERIFY2(elapsed >= min_ms && elapsed < max_ms, qPrintable(QString::number(elapsed)));

    QFile pid_text(pid_file);
    QVERIFY(pid_text.open(QIODevice::ReadOnly));
    const qint64 pid = pid_text.readAll().trimmed().toLongLong();
    QVERIFY(pid > 0);
    // The child must be gone and waited for by the time the call returns, not at some later
    // moment.
    QVERIFY(!process_alive(pid));
}

// A program that cannot be started is reported through start_error with a text. It must not look
// like a cancelled or timed-out run, which callers tell apart by the two flags.
void TestExifToolClient::run_capture_that_cannot_start()
{
    ExifToolClient client;
    const ExifToolRunOutcome outcome
        = client._run_exiftool_capture({ m_dir.path() + QStringLiteral("/no/such/program") }, 5, {});
    QVERIFY(outcome.start_error.has_value());
    QVERIFY(!outcome.start_error->isEmpty());
    QVERIFY(!outcome.cancelled);
    QVERIFY(!outcome.timed_out);
}

void TestExifToolClient::decode_bytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QString chinese = QStringLiteral("照片/中文路径.jpg,2023-05-01_12.00.00");
    QStringEncoder to_gbk("GBK");
    // GBK is not among the encodings built into Qt itself, so whether it is there depends on how
    // Qt was built; without it the test fails here.
    QVERIFY(to_gbk.isValid());
    const QByteArray gbk = to_gbk(chinese);
    const QString utf8_reading = QStringDecoder(QStringDecoder::Utf8).decode(gbk);
    // Makes sure the sample is not valid UTF-8 as well. If it were, the GBK row could not show
    // that the second reading was chosen.
    QVERIFY(utf8_reading.contains(QChar::ReplacementCharacter));

    QTest::newRow("empty") << QByteArray() << QString();
    // A hex escape runs on until a character that is not a hex digit. The letter t ends it here,
    // but a letter from a to f would be taken into the number.
    QTest::newRow("utf-8, trimmed") << QByteArray("  \xc3\xa9t\xc3\xa9\r\n") << QStringLiteral("été");
    QTest::newRow("utf-8 chinese stays") << chinese.toUtf8() << chinese;
    // Read as UTF-8 these bytes give replacement characters and read as GBK they give none, so the
    // GBK reading must win.
    QTest::newRow("gbk bytes come out as gbk text") << gbk << chinese;
    // "\xc3\xa9" is a letter in UTF-8 and a CJK character in GBK; the cut-off lead byte fails both.
    QTest::newRow("as many bad bytes either way keeps the utf-8 reading")
        << QByteArray("\xc3\xa9\x81") << QStringLiteral("é") + QChar(QChar::ReplacementCharacter);
    // Qt's decoder drops a leading byte-order mark by default, so the decoding has to keep it on
    // purpose, and the trimming must leave it too.
    QTest::newRow("byte-order mark kept for the header")
        << QByteArray("\xef\xbb\xbfSourceFile") << QStringLiteral("\uFEFFSourceFile");
}

void TestExifToolClient::decode_bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(ExifToolClient::decode_exiftool_bytes(bytes), expected);
}

// A summary is text made up only of count lines, so one line of another kind is enough to make the
// answer false. Empty text is no summary either.
void TestExifToolClient::stderr_summary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("summary");
    QTest::newRow("empty") << QStringLiteral("  \n ") << false;
    QTest::newRow("indented count line with a full stop")
        << QStringLiteral("    1 image files read.") << true;
    // One line for each wording accepted, in singular and plural. The last line ends in two full
    // stops, so more than one is allowed.
    QTest::newRow("every count line") << QStringLiteral(
        "12 image files read\n1 file updated\n3 files unchanged\n2 files created\n5 files copied\n1 output "
        "files created..") << true;
    QTest::newRow("a line matching no pattern")
        << QStringLiteral("    1 image files read\n    1 directories scanned") << false;
    // The first line alone would pass. The word is written in capitals here, so its case must not
    // matter.
    QTest::newRow("the word error anywhere")
        << QStringLiteral("1 image files read\n1 files could not be read: ERROR") << false;
    QTest::newRow("the word warning")
        << QStringLiteral("Warning: [minor] odd tag\n1 image files read") << false;
    QTest::newRow("count with no kind") << QStringLiteral("1 files read") << false;
}

void TestExifToolClient::stderr_summary()
{
    QFETCH(QString, text);
    QFETCH(bool, summary);
    QCOMPARE(ExifToolClient::is_stderr_summary(text), summary);
}

void TestExifToolClient::normalize_error_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QStringLiteral(" \n") << QString();
    QTest::newRow("empty file with its path") << QStringLiteral("Error: File is empty - /p/a b.jpg ")
                                              << QStringLiteral("Error: no metadata found in - /p/a b.jpg");
    // Trimming takes the space after the dash, and with no path left the dash goes as well, so the
    // text ends at "in".
    QTest::newRow("empty file, nothing after the dash")
        << QStringLiteral("Error: File is empty - ") << QStringLiteral("Error: no metadata found in");
    // The match ignores case and the result always gets the same wording. Only the first " - "
    // separates the path, so "/y - z.jpg" stays whole although it holds another.
    QTest::newRow("other lines kept, blank lines dropped")
        << QStringLiteral("\n  Error: File not found - /x.jpg\n\n ERROR: FILE IS EMPTY - /y - z.jpg\n")
        << QStringLiteral("Error: File not found - /x.jpg\nError: no metadata found in - /y - z.jpg");
}

void TestExifToolClient::normalize_error_text()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The file list passed is the same for all rows and does not hold "/p/a b.jpg", so the path in
    // the result must come from the message itself.
    QCOMPARE(ExifToolClient::_normalize_exiftool_error_text(text, { QStringLiteral("/x.jpg") }), expected);
}

void TestExifToolClient::re_match_is_anchored_at_start()
{
    const QRegularExpression digits(QStringLiteral("\\d+"));
    QVERIFY(re_match(digits, QStringLiteral("12 files")).has_value());
    QCOMPARE(re_match(digits, QStringLiteral("12 files"))->captured(0), QStringLiteral("12"));
    // An ordinary search would find the 12 further on, so this shows that a match must begin at
    // the first character.
    QVERIFY(!re_match(digits, QStringLiteral("files 12")).has_value());
    // A missing text is treated as an empty one, which "^$" matches, and not as a failed match.
    QVERIFY(re_match(QRegularExpression(QStringLiteral("^$")), std::nullopt).has_value());
}

// The guiless main creates a QCoreApplication, which applicationFilePath and QProcess rely on, and
// needs no display.
QTEST_GUILESS_MAIN(TestExifToolClient)
#include "test_exiftool_client.moc"
