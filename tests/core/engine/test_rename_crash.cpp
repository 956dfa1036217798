// Rename runs that die or cannot write their undo log, driven in child processes of this test:
// every original name must come back through undo from the log alone.
#include "engine/jobs.h"
#include "job_record.h"
#include "engine/safe_rename.h"
#include "engine/undo_log.h"
#include "naming/rules.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Environment of a child run.
const char kChildMode[] = "VELLAMORINE_CRASH_CHILD"; // "rename" or "undo"
const char kFolder[] = "VELLAMORINE_CRASH_FOLDER";
const char kFiles[] = "VELLAMORINE_CRASH_FILES";     // files in the plan
const char kDoomed[] = "VELLAMORINE_CRASH_DOOMED";   // "1": one rename fails, the run rolls back
const char kKill[] = "VELLAMORINE_CRASH_KILL";       // "<kind>:<n>:<before|after>"
const char kLog[] = "VELLAMORINE_CRASH_LOG";         // the log an undo child replays
const char kFileSize[] = "VELLAMORINE_CRASH_FSIZE";  // file-size limit of a rename child, bytes
const char kNoRollback[] = "VELLAMORINE_CRASH_NO_ROLLBACK";

// Every name starts with a date, as the program's own names do: an undo replays only such names.
QString file_name(int i)
{
    return QStringLiteral("2022-01-01_f%1.jpg").arg(i, 4, 10, QChar(u'0'));
}

// A plan over `count` files f0000.jpg... that holds every kind of step, ten files at a time: a
// swap and a three-file cycle (each parked once), a target held by a file outside the plan
// (renamed with a "__DUP" suffix), a chain and two plain renames. `doomed` adds a last file
// whose new name is longer than the file system allows.
QList<RenameOp> make_plan(const QString &folder, int count, bool doomed)
{
    const QDir dir(folder);
    QList<RenameOp> ops;
    const auto add = [&](const QString &from, const QString &to) {
        const QString src = dir.filePath(from);
        ops.append(
            RenameOp { naming::norm_path(src), QString::number(ops.size() + 1), src, dir.filePath(to) });
    };
    for (int base = 0; base + 10 <= count; base += 10) {
        add(file_name(base), file_name(base + 1));
        add(file_name(base + 1), file_name(base));
        add(file_name(base + 2), file_name(base + 3));
        add(file_name(base + 3), file_name(base + 4));
        add(file_name(base + 4), file_name(base + 2));
        add(file_name(base + 5), QStringLiteral("2022-01-01_x%1.jpg").arg(base + 5));
        add(file_name(base + 6), file_name(base + 7));
        add(file_name(base + 7), QStringLiteral("2022-01-01_n%1.jpg").arg(base + 7));
        add(file_name(base + 8), QStringLiteral("2022-01-01_n%1.jpg").arg(base + 8));
        add(file_name(base + 9), QStringLiteral("2022-01-01_n%1.jpg").arg(base + 9));
    }
    if (doomed)
        add(QStringLiteral("doomed.jpg"), QStringLiteral("2022-01-01_") + QString(300, u'd') + QStringLiteral(".jpg"));
    return ops;
}

// The files of make_plan, each holding its own name, and the files outside the plan.
void make_files(const QString &folder, int count, bool doomed)
{
    QDir().mkpath(folder);
    const auto create = [&folder](const QString &name, const QByteArray &content) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(name));
    };
    for (int i = 0; i < count; ++i) {
        create(file_name(i), file_name(i).toUtf8());
        if (i % 10 == 5)
            create(QStringLiteral("2022-01-01_x%1.jpg").arg(i), "another file");
    }
    if (doomed)
        create(QStringLiteral("doomed.jpg"), "doomed.jpg");
}

// ---- child side ----

struct KillPoint {
    QString kind; // any, plain, park, dup, rollback
    int nth = 0;
    bool after = false;
};

KillPoint g_kill;
int g_seen = 0;
bool g_rolling_back = false;
QSet<QString> g_made; // "src > dst" of every rename made so far

QString kind_of(const QString &dst)
{
    const QString name = naming::base_name(dst);
    if (g_rolling_back)
        return QStringLiteral("rollback");
    if (name.startsWith(QLatin1String("__renametmp__")))
        return QStringLiteral("park");
    if (name.contains(QLatin1String("__DUP")))
        return QStringLiteral("dup");
    return QStringLiteral("plain");
}

void observe(const QString &src, const QString &dst, bool made)
{
    // A forward run never reverses a step it made; the rollback does nothing else.
    if (g_made.contains(dst + QStringLiteral(" > ") + src))
        g_rolling_back = true;
    if (made)
        g_made.insert(src + QStringLiteral(" > ") + dst);
    const QString kind = kind_of(dst);
    if (made != g_kill.after || (g_kill.kind != QLatin1String("any") && g_kill.kind != kind))
        return;
    if (++g_seen == g_kill.nth) {
        std::fprintf(stdout, "KILL\t%s\t%s\n", src.toUtf8().constData(), dst.toUtf8().constData());
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    }
}

int run_child()
{
    const QStringList kill = qEnvironmentVariable(kKill).split(u':');
    if (kill.size() == 3) {
        g_kill = KillPoint{kill.at(0), kill.at(1).toInt(), kill.at(2) == QLatin1String("after")};
        engine::set_safe_rename_observer(observe);
    }
    JobRecord record;
    record.on_undo_log = [](const QString &path) {
        std::fprintf(stdout, "LOG\t%s\n", path.toUtf8().constData());
        std::fflush(stdout);
    };
    record.on_event = [](const LogEvent &event) {
        std::fprintf(stdout, "LINE\t%s\n", event.text().toUtf8().constData());
    };
    if (qEnvironmentVariableIsSet(kFileSize)) {
        // The log cannot grow past the limit; the write fails instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(qEnvironmentVariableIntValue(kFileSize)), RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 4;
    }
    bool ok = false;
    if (qEnvironmentVariable(kChildMode) == QLatin1String("undo")) {
        ok = run_undo({ UndoInput(qEnvironmentVariable(kLog)) }, record).end.success;
    } else {
        const QString folder = qEnvironmentVariable(kFolder);
        AppConfig config;
        config.auto_rollback_on_error = !qEnvironmentVariableIsSet(kNoRollback);
        // A preview's plan, so the run needs no ExifTool.
        auto plan = std::make_shared<PreviewPlan>();
        plan->signature = { naming::norm_path(folder), FormatFilter::All, 0, 3, NameTemplate::A1 };
        plan->ops = make_plan(folder, qEnvironmentVariableIntValue(kFiles),
            qEnvironmentVariable(kDoomed) == QLatin1String("1"));
        for (const RenameOp &op : std::as_const(plan->ops)) {
            auto info = std::make_shared<FileInfo>();
            info->path = op.src;
            plan->unique_files_with_metadata.append(info);
        }
        plan->total_files = int(plan->ops.size());
        ok = run_rename({ { folder }, config, plan }, record).end.success;
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// ---- parent side ----

struct ChildRun {
    bool killed = false;
    int exit_code = -1;
    QString log_path;
    std::optional<ActionPair> killed_at;
    QStringList lines;
};

ChildRun run_child_process(const QMap<QString, QString> &settings)
{
    QTemporaryDir home; // a log folder of its own: two runs in one second would share a file
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    for (auto it = settings.begin(); it != settings.end(); ++it)
        env.insert(it.key(), it.value());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ChildRun run;
    if (!child.waitForFinished(300000))
        return run;
    run.killed = child.exitStatus() == QProcess::CrashExit;
    run.exit_code = run.killed ? -1 : child.exitCode();
    for (const QByteArray &raw : child.readAllStandardOutput().split('\n')) {
        const QStringList fields = QString::fromUtf8(raw).split(u'\t');
        if (fields.first() == QLatin1String("LOG") && fields.size() == 2)
            run.log_path = fields.at(1);
        else if (fields.first() == QLatin1String("KILL") && fields.size() == 3)
            run.killed_at = ActionPair{fields.at(1), fields.at(2)};
        else if (fields.first() == QLatin1String("LINE"))
            run.lines << QStringList(fields.mid(1)).join(u'\t');
    }
    // The log outlives the child's home folder: keep a copy beside the test's own files.
    if (!run.log_path.isEmpty()) {
        const QString kept = QDir::temp().filePath(QStringLiteral("vellamorine-crash-%1-%2.jsonl")
                                                       .arg(QCoreApplication::applicationPid())
                                                       .arg(QRandomGenerator::global()->generate()));
        QFile::remove(kept);
        if (QFile::copy(run.log_path, kept))
            run.log_path = kept;
    }
    return run;
}

QMap<QString, QString> rename_settings(const QString &folder, int files, bool doomed, const QString &kill = QString())
{
    QMap<QString, QString> settings{{kChildMode, QStringLiteral("rename")},
                                    {kFolder, folder},
                                    {kFiles, QString::number(files)},
                                    {kDoomed, doomed ? QStringLiteral("1") : QStringLiteral("0")}};
    if (!kill.isEmpty())
        settings.insert(kKill, kill);
    return settings;
}

// Undoes a log in this process as the window's recovery action does; true when nothing failed.
bool undo_from_log(const QString &log_path, QStringList *lines = nullptr)
{
    JobRecord record;
    const bool ok = run_undo({ UndoInput(log_path) }, record).end.success;
    if (lines)
        lines->append(record.log);
    return ok;
}

} // namespace

class TestRenameCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    // A child killed between writing a step and making it, or right after making it, at every
    // kind of step: undo from the log brings every name back.
    void killed_at_every_kind_of_step_data()
    {
        QTest::addColumn<QString>("kill");
        QTest::addColumn<bool>("doomed");
        QTest::addColumn<bool>("undo_first"); // the kill hits an undo of a finished run
        for (const char *phase : {"before", "after"}) {
            const QString at = QString::fromLatin1(phase);
            QTest::addRow("plain rename, %s", phase) << QStringLiteral("plain:3:") + at << false << false;
            QTest::addRow("temporary park, %s", phase) << QStringLiteral("park:2:") + at << false << false;
            QTest::addRow("conflict suffix, %s", phase) << QStringLiteral("dup:2:") + at << false << false;
            QTest::addRow("rollback, %s", phase) << QStringLiteral("rollback:7:") + at << true << false;
            QTest::addRow("undo, %s", phase) << QStringLiteral("any:9:") + at << false << true;
        }
    }

    void killed_at_every_kind_of_step()
    {
        QFETCH(QString, kill);
        QFETCH(bool, doomed);
        QFETCH(bool, undo_first);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Trip"));
        make_files(folder, 20, doomed);
        const QStringList before = folder_state(folder);

        ChildRun run;
        if (undo_first) {
            const ChildRun renamed = run_child_process(rename_settings(folder, 20, false));
            QCOMPARE(renamed.exit_code, 0);
            QVERIFY(folder_state(folder) != before);
            run = run_child_process({{kChildMode, QStringLiteral("undo")}, {kLog, renamed.log_path}, {kKill, kill}});
            run.log_path = renamed.log_path;
        } else {
            run = run_child_process(rename_settings(folder, 20, doomed, kill));
        }
        QVERIFY2(run.killed && run.killed_at, "the child never reached its kill point");
        QVERIFY(!run.log_path.isEmpty());
        QVERIFY(folder_state(folder) != before);
        const ActionList logged = UndoLogManager::load_actions(run.log_path);
        if (doomed) {
            // The child died reversing one of its steps.
            QVERIFY(logged.contains(ActionPair{run.killed_at->second, run.killed_at->first}));
        } else if (!undo_first) {
            // Write-ahead: the step the child died on is in the log, made or not.
            QVERIFY(!logged.isEmpty());
            QCOMPARE(logged.last(), *run.killed_at);
        }

        QStringList lines;
        QVERIFY2(undo_from_log(run.log_path, &lines), qPrintable(lines.join(u'\n')));
        QCOMPARE(folder_state(folder), before);
        QFile::remove(run.log_path);
    }

    // 4,000 files killed at random steps, before or after the rename; in the last round the run
    // fails on its final file, so the kill may also land in the rollback.
    void large_run_killed_at_random_moments()
    {
        constexpr int kFilesInRun = 4000;
        for (int round = 0; round < 3; ++round) {
            const bool doomed = round == 2;
            const int nth = int(QRandomGenerator::global()->bounded(1, doomed ? 2 * kFilesInRun : kFilesInRun));
            const bool after = QRandomGenerator::global()->bounded(2) == 1;
            const QString kill = QStringLiteral("any:%1:%2").arg(nth).arg(after ? "after" : "before");
            QTemporaryDir dir;
            const QString folder = dir.filePath(QStringLiteral("Many"));
            make_files(folder, kFilesInRun, doomed);
            const QStringList before = folder_state(folder);

            const ChildRun run = run_child_process(rename_settings(folder, kFilesInRun, doomed, kill));
            QVERIFY2(run.killed && !run.log_path.isEmpty(), qPrintable(kill));
            QStringList lines;
            QVERIFY2(undo_from_log(run.log_path, &lines), qPrintable(kill + u'\n' + lines.join(u'\n')));
            QVERIFY2(folder_state(folder) == before, qPrintable(kill));
            QFile::remove(run.log_path);
        }
    }

    // Undo from the log twice: the second walk goes on where the first ended and finds nothing
    // left to do; the swapped and cycled files keep their original names.
    void undo_twice_keeps_the_names()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Twice"));
        make_files(folder, 20, false);
        const QStringList before = folder_state(folder);
        const ChildRun renamed = run_child_process(rename_settings(folder, 20, false));
        QCOMPARE(renamed.exit_code, 0);
        QVERIFY(undo_from_log(renamed.log_path));
        QCOMPARE(folder_state(folder), before);
        QStringList lines;
        QVERIFY(undo_from_log(renamed.log_path, &lines));
        QCOMPARE(folder_state(folder), before);
        QCOMPARE(unstamped(lines).filter(QStringLiteral("Recovered: ")), QStringList());
        QFile::remove(renamed.log_path);
    }

    // A log that cannot grow (file-size limit): the run stops at the first step it cannot write,
    // counts the error and rolls back; with rollback off, every file it renamed has its record.
    void log_cannot_grow_data()
    {
        QTest::addColumn<bool>("auto_rollback");
        QTest::newRow("rolled back") << true;
        QTest::newRow("rollback off") << false;
    }

    void log_cannot_grow()
    {
        QFETCH(bool, auto_rollback);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Full"));
        make_files(folder, 60, false);
        const QStringList before = folder_state(folder);
        QMap<QString, QString> settings = rename_settings(folder, 60, false);
        settings.insert(kFileSize, QStringLiteral("3000"));
        if (!auto_rollback)
            settings.insert(kNoRollback, QStringLiteral("1"));
        const ChildRun run = run_child_process(settings);

        QCOMPARE(run.exit_code, 1); // the run failed
        const QStringList warnings = run.lines.filter(QStringLiteral("Warning: failed to write undo log: "));
        QCOMPARE(warnings, QStringList{QStringLiteral("Warning: failed to write undo log: File too large")});
        const ActionList logged = UndoLogManager::load_actions(run.log_path);
        QVERIFY(logged.size() > 5 && logged.size() < 60);
        if (auto_rollback) {
            QVERIFY(run.lines.filter(QStringLiteral("Auto-rollback completed: ok ")).size() == 1);
            QCOMPARE(folder_state(folder), before);
        } else {
            // Every name that changed is recorded: undo from the log alone restores the folder.
            QVERIFY(folder_state(folder) != before);
            QVERIFY(undo_from_log(run.log_path));
            QCOMPARE(folder_state(folder), before);
        }
        QFile::remove(run.log_path);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildMode))
        return run_child();
    TestRenameCrash test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_rename_crash.moc"
