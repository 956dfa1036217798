#pragma once

// A job run on the test's own thread, as the window would see it: every report in arrival order,
// and hooks that act at a given report (stop the job, change a file).
#include "engine/jobs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>

class JobRecord final : public JobContext
{
public:
    QStringList log;
    QStringList events; // report names in arrival order, "progress:N" for progress
    QList<int> progress;
    QList<std::pair<int, int>> processed;
    ActionList actions;
    QString undo_log;
    std::function<void(const LogEvent &)> on_event;
    std::function<void(const QString &, const QString &)> on_step;
    std::function<void(const QString &)> on_undo_log;

    void stop() { stop_token().request(); }
    bool has_line(const QString &line) const { return log.contains(line); }
    bool has_line_starting(const QString &start) const
    {
        return std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.startsWith(start); });
    }

protected:
    void on_log(const LogEvent &event) override
    {
        log.append(event.text());
        if (on_event)
            on_event(event);
    }
    void on_progress(int percent) override
    {
        progress.append(percent);
        events.append(QStringLiteral("progress:%1").arg(percent));
    }
    void on_files_done(int done, int total) override { processed.append({ done, total }); }
    void on_step_made(const QString &old_path, const QString &new_path) override
    {
        actions.append({ old_path, new_path });
        events.append(QStringLiteral("rename_action"));
        if (on_step)
            on_step(old_path, new_path);
    }
    void on_undo_log_ready(const QString &path) override
    {
        undo_log = path;
        events.append(QStringLiteral("undo_log_ready"));
        if (on_undo_log)
            on_undo_log(path);
    }
};
