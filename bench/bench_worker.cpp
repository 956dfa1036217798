// Round trip of a large folder through the jobs on their threads: preview, rename with the preview's
// plan, undo from the undo log. Checks that every original name is back and prints the time of each.
#include "media_fixtures.h"
#include "engine/job_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// One shape serves all three kinds of job, so some fields stay empty: the plan comes only from a
// preview and the undo log path only from a rename. A job that ends without a finish signal leaves
// `ok` false.
struct RunResult {
    bool ok = false;
    QString outcome;
    QString undo_log;
    std::shared_ptr<const PreviewPlan> plan;
    qint64 ms = 0;
};

RunResult run(JobThread &job)
{
    RunResult result;
    // The direct connection runs the lambda on the emitting thread. A queued call would need this
    // thread's event loop, which does not turn while `wait()` blocks below.
    QObject::connect(
        &job, &JobThread::preview_finished, &job,
        [&result](const PreviewResult &r) {
            result.ok = r.end.success;
            result.outcome = r.end.outcome;
            result.plan = r.plan;
        },
        Qt::DirectConnection);
    QObject::connect(
        &job, &JobThread::rename_finished, &job,
        [&result](const RenameResult &r) {
            result.ok = r.end.success;
            result.outcome = r.end.outcome;
            result.undo_log = r.undo_log_path;
        },
        Qt::DirectConnection);
    QObject::connect(
        &job, &JobThread::undo_finished, &job,
        [&result](const UndoResult &r) {
            result.ok = r.end.success;
            result.outcome = r.end.outcome;
        },
        Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    job.start();
    // The lambdas write into the local `result` by reference, so it may be read only once the
    // thread has ended.
    job.wait();
    result.ms = timer.elapsed();
    return result;
}

// Sorting by name gives two listings of the same files the same order, so `==` can compare them.
QStringList names_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("20240601___Bench"));
    make_stamped_jpegs(folder, count, QDateTime(QDate(2024, 6, 1), QTime(6, 0)), 7);
    const QStringList before = names_in(folder);

    JobThread preview(PreviewRequest { { folder } });
    const RunResult previewed = run(preview);
    JobThread rename(RenameRequest { { folder }, {}, previewed.plan });
    const RunResult renamed = run(rename);
    // Listed before the undo runs, since the undo changes these names again.
    const QStringList after = names_in(folder);
    JobThread undo(UndoRequest { UndoInput(renamed.undo_log) });
    const RunResult undone = run(undo);

    // The count catches lost or extra files, and the search catches a file that kept its name:
    // with 2000 files, 1999 new names and one old one give false.
    const bool renamed_all = after.size() == count && std::none_of(after.begin(), after.end(), [&](const QString &n) {
        return before.contains(n);
    });
    const bool restored = names_in(folder) == before;
    std::printf("files: %d\n", count);
    std::printf("preview: %s in %lld ms\n", qPrintable(previewed.outcome), previewed.ms);
    std::printf("rename with cached plan: %s in %lld ms (every file renamed: %s)\n", qPrintable(renamed.outcome),
                renamed.ms, renamed_all ? "yes" : "no");
    std::printf("undo from log: %s in %lld ms\n", qPrintable(undone.outcome), undone.ms);
    std::printf("every original name restored: %s\n", restored ? "yes" : "no");
    // The exit code is 0 only when the three jobs and both name checks succeed.
    return previewed.ok && renamed.ok && undone.ok && renamed_all && restored ? 0 : 1;
}
