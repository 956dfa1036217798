// Times the rename engine on one folder: a plan of N renames (a tenth of the files swapped in
// pairs, the rest renamed to free names) against a plain loop of rename() calls over the same
// number of files, in the same run. Prints the ratio, the undo log's share of the executor's
// time, and how the time grows from N to 2N files.
#include "engine/executor.h"
#include "engine/planner.h"
#include "engine/rollback.h"
#include "naming/rules.h"
#include "engine/undo_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Timing {
    double plan_s = 0;
    double execute_s = 0;
    double undo_log_s = 0;
    double plain_loop_s = 0;
    int renamed = 0;
    int syncs = 0;
};

QString file_name(int i)
{
    return QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QChar(u'0'));
}

void create_files(const QString &folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(folder).filePath(file_name(i)));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(file.fileName()));
    }
}

Timing run_once(const QString &work, int files, int swaps)
{
    Timing timing;
    const QString folder = QDir(work).filePath(QStringLiteral("engine"));
    const QString plain = QDir(work).filePath(QStringLiteral("plain"));
    create_files(folder, files);
    create_files(plain, files);

    // Reference: the same number of renames as a bare loop.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < files; ++i) {
        const QByteArray from = QFile::encodeName(QDir(plain).filePath(file_name(i)));
        const QByteArray to = QFile::encodeName(QDir(plain).filePath(QStringLiteral("done_") + file_name(i)));
        if (std::rename(from.constData(), to.constData()) != 0)
            qFatal("plain rename failed");
    }
    timing.plain_loop_s = clock.nsecsElapsed() / 1e9;

    FileInfoList records;
    records.reserve(files);
    for (int i = 0; i < files; ++i) {
        auto info = std::make_shared<FileInfo>();
        info->path = QDir(folder).filePath(file_name(i));
        info->capture_time = LocalDateTime(QDate(2016, 8, 16), QTime(8, 0));
        records << info;
    }
    // Files 0..2*swaps-1 trade names in pairs; the others get names no file holds.
    const auto new_name = [swaps](const FileInfo &info, long long) {
        const int i = naming::base_name(info.path).mid(4, 6).toInt();
        if (i < 2 * swaps)
            return file_name(i % 2 == 0 ? i + 1 : i - 1);
        return QStringLiteral("2016-08-16__") + file_name(i);
    };

    clock.restart();
    RenamePlanner planner({}, {}, {});
    auto plan = planner.build_ops(records, 3, new_name);
    timing.plan_s = clock.nsecsElapsed() / 1e9;
    if (!plan || plan->ops.size() != files)
        qFatal("unexpected plan");

    // The report does what the rename job does: each step to the undo log before it is made, and
    // into a list once made.
    UndoLogManager undo_log;
    if (!undo_log.prepare())
        qFatal("cannot open the undo log");
    struct Report final : ExecutorReport {
        UndoLogManager &undo_log;
        ActionList steps;
        QElapsedTimer log_clock;
        qint64 log_ns = 0;
        explicit Report(UndoLogManager &log)
            : undo_log(log)
        {
        }
        bool stop_requested() const override { return false; }
        void log(const LogEvent &) override { }
        bool write_step(const UndoStep &step, QString *error) override
        {
            log_clock.start();
            const bool written
                = undo_log.append_record(undo_log_rename_record(step.old_path, step.new_path), error);
            log_ns += log_clock.nsecsElapsed();
            return written;
        }
        void step_made(const UndoStep &step, const StampedRename &) override { steps.append(step.pair()); }
        void files_done(int, int) override { }
    } recorder(undo_log);
    ActionList &steps = recorder.steps;
    qint64 &log_ns = recorder.log_ns;
    QElapsedTimer log_clock;
    RenameExecutor executor(recorder);
    clock.restart();
    const ExecutionResult result = executor.execute_ops(plan->ops, plan->total_files, plan->no_action_count);
    log_clock.start();
    undo_log.finalize(undo_log_meta_members(result.error_count, false, steps.size()));
    log_ns += log_clock.nsecsElapsed();
    timing.execute_s = clock.nsecsElapsed() / 1e9;
    timing.undo_log_s = log_ns / 1e9;
    timing.renamed = result.processed_count;
    timing.syncs = undo_log.forced_syncs();
    if (!result.success || result.processed_count != files)
        qFatal("the executor failed");
    return timing;
}

// Median of three fresh runs, by executor time.
Timing measure(int files, int swaps)
{
    std::vector<Timing> runs;
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir work;
        runs.push_back(run_once(work.path(), files, swaps));
    }
    std::sort(runs.begin(), runs.end(), [](const Timing &a, const Timing &b) { return a.execute_s < b.execute_s; });
    return runs[1];
}

void report(int files, int swaps, const Timing &t)
{
    std::printf("%d files, %d two-file swaps: executor %.3f s (planning %.3f s), plain rename loop %.3f s\n", files,
                swaps, t.execute_s, t.plan_s, t.plain_loop_s);
    std::printf("  ratio executor / plain loop: %.2f\n", t.execute_s / t.plain_loop_s);
    std::printf("  undo log: %.3f s, %.0f%% of the executor's time (%d forced syncs)\n", t.undo_log_s,
                100.0 * t.undo_log_s / t.execute_s, t.syncs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Never write undo logs into a real home folder.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    const int files = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    const int swaps = files / 10;
    std::printf("undo log flush settings: every %s records, interval %s s\n",
                qEnvironmentVariableIsSet("RENAME_MEDIA_UNDO_FLUSH_EVERY") ? qgetenv("RENAME_MEDIA_UNDO_FLUSH_EVERY").constData() : "10 (default)",
                qEnvironmentVariableIsSet("RENAME_MEDIA_UNDO_FLUSH_INTERVAL") ? qgetenv("RENAME_MEDIA_UNDO_FLUSH_INTERVAL").constData() : "0.2 (default)");
    const Timing single = measure(files, swaps);
    report(files, swaps, single);
    const Timing doubled = measure(2 * files, 2 * swaps);
    report(2 * files, 2 * swaps, doubled);
    const double growth = doubled.execute_s / single.execute_s;
    const double disk_growth = doubled.plain_loop_s / single.plain_loop_s;
    std::printf("linearity: executor time at %d files / at %d files = %.2f (linear: about 2)\n", 2 * files, files,
                growth);
    // Large folders make every rename dearer for the file system itself; the plain loop shows by how much.
    std::printf("  the plain loop grew %.2f times; executor growth relative to it: %.2f (linear: about 1)\n",
                disk_growth, growth / disk_growth);
    return 0;
}
