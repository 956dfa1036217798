// A photographer's import through the jobs, on copies of real camera files: raw + JPEG shots
// share one index, sidecars follow their media file's final name, and a stopped, failed or
// killed run leaves a log that brings every media file and sidecar back.
#include "engine/jobs.h"
#include "job_record.h"
#include "engine/safe_rename.h"
#include "engine/undo_log.h"
#include "media_fixtures.h"
#include "raw_library.h"
#include "naming/rules.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const char kChildFolder[] = "VELLAMORINE_LIBRARY_CHILD"; // the child renames this folder
const char kChildKill[] = "VELLAMORINE_LIBRARY_KILL"; // and dies right after this many renames

struct Outcome {
    bool ok = false;
    bool cancelled = false;
    PreviewRows rows;
    QStringList log;
    QString undo_log;
    std::shared_ptr<const PreviewPlan> plan;
    RenameResult renamed;
};

Outcome preview(const QStringList &inputs, FormatFilter filter = FormatFilter::All)
{
    JobRecord record;
    AppConfig config;
    config.format_filter = filter;
    const PreviewResult result = run_preview({ inputs, config }, record);
    return { result.end.success, result.end.cancelled, result.rows, record.log, {}, result.plan, {} };
}

Outcome preview(const QString &folder)
{
    return preview(QStringList { folder });
}

Outcome rename(const QString &folder, const std::shared_ptr<const PreviewPlan> &plan, JobRecord &record)
{
    const RenameResult result = run_rename({ { folder }, {}, plan }, record);
    return { result.end.success, result.end.cancelled, {}, record.log, result.undo_log_path, {}, result };
}

Outcome rename(const QString &folder, const std::shared_ptr<const PreviewPlan> &plan)
{
    JobRecord record;
    return rename(folder, plan, record);
}

bool undo(const QString &log_path)
{
    JobRecord record;
    return run_undo({ UndoInput(log_path) }, record).end.success;
}

QStringList shown(const PreviewRows &rows)
{
    QStringList lines;
    for (const PreviewRow &row : rows)
        lines << row.original + QStringLiteral(" -> ") + row.new_name
                + (row.sidecar_of.isEmpty() ? "" : " (sidecar)");
    return lines;
}

// ---- the rename observer's tests: stop the run, or take a name just before it is used ----
JobRecord *g_run = nullptr;
int g_made = 0;
int g_stop_after = 0;
int g_intrude_at = 0; // the n-th rename finds its target taken

void observe(const QString &, const QString &dst, bool made)
{
    if (made && ++g_made == g_stop_after && g_run)
        g_run->stop();
    if (!made && g_made + 1 == g_intrude_at) {
        g_intrude_at = 0; // once: the rollback must find its names free
        write_file(dst, "came meanwhile");
    }
}

int run_child()
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    const int kill_after = qEnvironmentVariableIntValue(kChildKill);
    const Outcome previewed = preview(folder);
    JobRecord record;
    record.on_undo_log = [](const QString &path) {
        std::fprintf(stdout, "LOG\t%s\n", path.toUtf8().constData());
        std::fflush(stdout);
    };
    static int made = 0;
    static int limit = 0;
    limit = kill_after;
    engine::set_safe_rename_observer([](const QString &, const QString &, bool done) {
        if (done && ++made == limit)
            ::kill(::getpid(), SIGKILL);
    });
    rename(folder, previewed.plan, record);
    return 0;
}

} // namespace

class TestRawLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY2(!corpus_dir().isEmpty(), "the shared camera files are needed");
    }

    void cleanup()
    {
        engine::set_safe_rename_observer(nullptr);
        g_run = nullptr;
        g_made = g_stop_after = g_intrude_at = 0;
    }

    // Preview, rename, a second preview that changes nothing, undo.
    void library_round_trip()
    {
        QTemporaryDir dir;
        const QString folder = make_raw_library(dir.path());
        QVERIFY(!folder.isEmpty());
        const QStringList before = folder_state(folder);

        const Outcome previewed = preview(folder);
        QVERIFY(previewed.ok);
        QCOMPARE(shown(previewed.rows), raw_library_rows());
        QCOMPARE(previewed.rows.at(2).sidecar_of, QStringLiteral("DSC_0042.NEF"));
        // Each row names its unit of the plan: a shot's files and their sidecars share one.
        constexpr UnitRole shot = UnitRole::ShotMember, side = UnitRole::Sidecar, alone = UnitRole::Media;
        const QList<std::pair<int, UnitRole>> units { { 0, shot }, { 0, shot }, { 0, side }, { 1, alone },
            { 2, shot }, { 2, shot }, { 3, shot }, { 3, side }, { 3, shot }, { 3, shot }, { 4, alone },
            { 4, side } };
        for (qsizetype i = 0; i < units.size(); ++i) {
            QCOMPARE(previewed.rows.at(i).unit_id, units.at(i).first);
            QCOMPARE(previewed.rows.at(i).role, units.at(i).second);
        }

        const Outcome renamed = rename(folder, previewed.plan);
        QVERIFY2(renamed.ok, qPrintable(renamed.log.join(u'\n')));
        QVERIFY(renamed.log.contains(QStringLiteral("Total processed: 12, renamed: 12")));
        QStringList expected;
        for (const QString &row : raw_library_rows())
            expected << row.section(QStringLiteral(" -> "), 1).remove(QStringLiteral(" (sidecar)"));
        expected.sort();
        QCOMPARE(list_names(folder), expected);
        // The sidecar holds the same bytes under its new name.
        QCOMPARE(read_all(folder + QStringLiteral("/2004-06-09___001___Import___16.02.35__DSC_0042.xmp")),
            read_all(corpus_dir() + QStringLiteral("/exiftool-raw/XMP.xmp")));

        const Outcome again = preview(folder);
        QVERIFY(again.ok);
        QCOMPARE(again.rows.size(), 9); // media only: unchanged media keep their sidecars where they are
        QVERIFY(std::all_of(again.rows.begin(), again.rows.end(),
            [](const PreviewRow &row) { return row.new_name == row.original && row.sidecar_of.isEmpty(); }));

        QVERIFY(undo(renamed.undo_log));
        QCOMPARE(folder_state(folder), before);
    }

    // Sidecars stay where their media file stays: filtered out, or outside the selected files.
    void sidecars_of_untouched_media_stay_data()
    {
        QTest::addColumn<FormatFilter>("filter");
        QTest::addColumn<QStringList>("files"); // selected files; empty: the folder
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("video filter")
            << FormatFilter::Video << QStringList {}
            << QStringList { "IMG_0001.MOV -> 2016-08-16___001___Import___08.05.00___000005__IMG_0001.MOV" };
        QTest::newRow("the JPEG selected without its raw file")
            << FormatFilter::All << QStringList { "DSC_0042.JPG" }
            << QStringList { "DSC_0042.JPG -> 2004-06-09___001___Import___16.02.35__DSC_0042.JPG" };
    }

    void sidecars_of_untouched_media_stay()
    {
        QFETCH(FormatFilter, filter);
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        QTemporaryDir dir;
        const QString folder = make_raw_library(dir.path());
        QVERIFY(!folder.isEmpty());
        QStringList inputs { folder };
        if (!files.isEmpty()) {
            inputs.clear();
            for (const QString &name : files)
                inputs << folder + u'/' + name;
        }
        const Outcome previewed = preview(inputs, filter);
        QVERIFY(previewed.ok);
        QCOMPARE(shown(previewed.rows), rows);
    }

    // A name taken by a file outside the plan: the raw file gets "__DUP1" and its name-form
    // sidecar follows it; a sidecar whose own name is taken gets a free name of its own.
    void taken_targets()
    {
        QTemporaryDir dir;
        const QString folder = make_raw_library(dir.path());
        QVERIFY(!folder.isEmpty());
        const Outcome previewed = preview(folder);
        QVERIFY(previewed.ok);
        write_file(
            folder + QStringLiteral("/2016-08-16___002___Import___09.00.00__IMG_0002.CR2"), "someone else's");
        write_file(
            folder + QStringLiteral("/2004-06-09___001___Import___16.02.35__DSC_0042.xmp"), "someone else's");

        const Outcome renamed = rename(folder, previewed.plan);
        QVERIFY2(renamed.ok, qPrintable(renamed.log.join(u'\n')));
        const QStringList names = list_names(folder);
        QVERIFY(names.contains("2016-08-16___002___Import___09.00.00__IMG_0002__DUP1.CR2"));
        QVERIFY(names.contains("2016-08-16___002___Import___09.00.00__IMG_0002__DUP1.CR2.xmp"));
        // The raw file takes the __DUP1 its sidecar needs, so the two keep matching names.
        QVERIFY(names.contains("2004-06-09___001___Import___16.02.35__DSC_0042__DUP1.NEF"));
        QVERIFY(names.contains("2004-06-09___001___Import___16.02.35__DSC_0042__DUP1.xmp"));
        QVERIFY(unstamped(renamed.log)
                    .contains("⚠️ Destination exists, auto-resolved: "
                              "2004-06-09___001___Import___16.02.35__DSC_0042.NEF -> "
                              "2004-06-09___001___Import___16.02.35__DSC_0042__DUP1.NEF"));
        QCOMPARE(read_all(folder + QStringLiteral("/2004-06-09___001___Import___16.02.35__DSC_0042.xmp")),
            QByteArray("someone else's"));
    }

    // A run stopped after some steps, and a run that fails and rolls back: the log restores
    // every media file and sidecar.
    void interrupted_runs_data()
    {
        QTest::addColumn<int>("stop_after");
        QTest::addColumn<int>("intrude_at");
        QTest::addColumn<int>("steps"); // steps made by a stopped run: whole shots with their sidecars
        QTest::newRow("stopped between a raw file and its sidecar") << 2 << 0 << 3;
        QTest::newRow("stopped after a sidecar") << 3 << 0 << 3;
        QTest::newRow("stopped inside a Live Photo's shot") << 7 << 0 << 10;
        QTest::newRow("failed at a sidecar, rolled back") << 0 << 3 << 0;
        QTest::newRow("failed after the sidecars, rolled back") << 0 << 12 << 0;
    }

    void interrupted_runs()
    {
        QFETCH(int, stop_after);
        QFETCH(int, intrude_at);
        QFETCH(int, steps);
        QTemporaryDir dir;
        const QString folder = make_raw_library(dir.path());
        QVERIFY(!folder.isEmpty());
        const QStringList before = folder_state(folder);
        const Outcome previewed = preview(folder);
        QVERIFY(previewed.ok);

        JobRecord record;
        g_run = &record;
        g_stop_after = stop_after;
        g_intrude_at = intrude_at;
        engine::set_safe_rename_observer(observe);
        const Outcome outcome = rename(folder, previewed.plan, record);
        engine::set_safe_rename_observer(nullptr);
        QVERIFY(!outcome.ok);
        const RenameResult &result = outcome.renamed;
        if (stop_after) {
            QVERIFY(outcome.cancelled);
            QCOMPARE(UndoLogManager::load_actions(outcome.undo_log).size(), steps);
            QVERIFY(!result.rolled_back);
            QCOMPARE(result.moves.size(), steps);
            QVERIFY(undo(outcome.undo_log));
        } else {
            // The other eleven steps were made, and all of them were reversed: one line says so, and
            // the moves follow each file there and back.
            QVERIFY2(unstamped(outcome.log)
                         .filter(QStringLiteral("Auto-rollback completed: ok 11, skipped 0, failed 0"))
                         .size()
                    == 1,
                qPrintable(outcome.log.join(u'\n')));
            QVERIFY(result.rolled_back);
            QCOMPARE(result.rolled_back_count, 11);
            QCOMPARE(result.actions.size(), 11);
            QCOMPARE(result.moves.size(), 22);
            QCOMPARE(result.moves.at(11),
                (PathMove { result.actions.last().second, result.actions.last().first }));
            QVERIFY(result.first_failure);
            QCOMPARE(result.first_failure->kind, StepFailureKind::RenameFailed);
            QVERIFY(UndoLogManager::read_log_summary(outcome.undo_log).rolled_back);
            // The file that took the name meanwhile is not ours to move.
            const QStringList intruders = QDir(folder).entryList({ QStringLiteral("20*") }, QDir::Files);
            QCOMPARE(intruders.size(), 1);
            QFile::remove(folder + u'/' + intruders.first());
        }
        QCOMPARE(folder_state(folder), before);
    }

    // A run killed right after a step: undo from its log alone restores every name.
    void killed_run_data()
    {
        QTest::addColumn<int>("kill_after");
        QTest::newRow("after a raw file, before its sidecar") << 2;
        QTest::newRow("after a sidecar") << 3;
        QTest::newRow("after a Live Photo's still, before its raw file") << 7;
    }

    void killed_run()
    {
        QFETCH(int, kill_after);
        QTemporaryDir dir;
        const QString folder = make_raw_library(dir.path());
        QVERIFY(!folder.isEmpty());
        const QStringList before = folder_state(folder);

        QTemporaryDir child_home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), child_home.path());
        env.insert(QString::fromLatin1(kChildFolder), folder);
        env.insert(QString::fromLatin1(kChildKill), QString::number(kill_after));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(300000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QString log_path;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("LOG\t"))
                log_path = QString::fromUtf8(line.mid(4));
        }
        QVERIFY(!log_path.isEmpty());
        QCOMPARE(UndoLogManager::load_actions(log_path).size(), kill_after);
        QVERIFY(folder_state(folder) != before);
        QVERIFY(undo(log_path));
        QCOMPARE(folder_state(folder), before);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildFolder))
        return run_child();
    TestRawLibrary test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_raw_library.moc"
