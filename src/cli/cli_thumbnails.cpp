/*
 * Moves cached thumbnails on a background thread after renames, keeping the thread and its report
 * in one Run until finish() joins it and turns leftovers into a printable line.
 */
#include "cli_thumbnails.h"

#include "thumbnails/thumbnail_moves.h"

#include <QCoreApplication>

#include <thread>

struct CliThumbnails::Run {
    std::thread thread;
    ThumbnailMoveReport report;
};

CliThumbnails::CliThumbnails() = default;

CliThumbnails::~CliThumbnails()
{
    finish();
}

void CliThumbnails::follow(const QList<PathMove> &moves)
{
    // Destroying a std::thread that is still joinable ends the process, so an earlier Run is
    // joined before it is replaced.
    finish();
    if (moves.isEmpty())
        return;
    m_run = std::make_unique<Run>();
    Run *run = m_run.get();
    // A failure is a report, never an exception: the renames on disk stay as they are whatever
    // the cache does.
    run->thread
        = std::thread([run, moves] { run->report = move_thumbnails(moves, default_thumbnail_root()); });
}

std::optional<QString> CliThumbnails::finish()
{
    if (!m_run)
        return std::nullopt;
    // The thread writes the report through its Run pointer, so it is read only after the join.
    m_run->thread.join();
    const ThumbnailMoveReport report = m_run->report;
    m_run.reset();
    if (report.ok())
        return std::nullopt;
    return QCoreApplication::translate(
        "Cli", "Thumbnails were not moved to the new names (%n left behind): %1", nullptr, report.failed)
        .arg(report.first_error);
}
