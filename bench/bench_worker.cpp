// Round trip of a large folder through the worker: preview, rename with the preview's plan, undo from
// the undo log. Checks that every original name is back and prints the time of each run.
#include "media_fixtures.h"
#include "engine/rename_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct RunResult {
    bool ok = false;
    QString outcome;
    QString undo_log;
    qint64 ms = 0;
};

RunResult run(RenameWorker &worker)
{
    RunResult result;
    QObject::connect(&worker, &RenameWorker::finished, &worker, [&result](bool ok, const QString &outcome) {
        result.ok = ok;
        result.outcome = outcome;
    }, Qt::DirectConnection);
    QObject::connect(&worker, &RenameWorker::undo_log_ready, &worker,
                     [&result](const QString &path) { result.undo_log = path; }, Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    worker.start();
    worker.wait();
    result.ms = timer.elapsed();
    return result;
}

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

    RenameWorker preview({folder}, true);
    const RunResult previewed = run(preview);
    RenameWorker rename({folder}, false);
    rename.preview_plan_cache = preview.preview_plan_cache;
    const RunResult renamed = run(rename);
    const QStringList after = names_in(folder);
    RenameWorker undo({}, false, UndoInput(renamed.undo_log));
    const RunResult undone = run(undo);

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
    return previewed.ok && renamed.ok && undone.ok && renamed_all && restored ? 0 : 1;
}
