#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct PathMove;

// The command-line tool's follower of renames: the shared thumbnail cache ($XDG_CACHE_HOME/
// thumbnails) follows a run's renames on a thread of its own while the run's outcome is printed.
// Its header names no engine record, so the session (which knows the engine's results) can use it.
class CliThumbnails
{
public:
    CliThumbnails();
    ~CliThumbnails(); // waits for a follow still going
    CliThumbnails(const CliThumbnails &) = delete;
    CliThumbnails &operator=(const CliThumbnails &) = delete;

    // Starts following the renames made (in their order); nothing happens for an empty list.
    void follow(const QList<PathMove> &moves);
    // Waits for the follow to end: the line to print when thumbnails stayed behind, else nothing.
    std::optional<QString> finish();

private:
    struct Run;
    std::unique_ptr<Run> m_run;
};
