#pragma once

#include "records/app_types.h"
#include "records/log_event.h"

#include <QString>

#include <atomic>
#include <memory>

// A stop request shared between whoever runs a job and the job: asked for from any thread, looked
// at between the job's steps.
class StopToken
{
public:
    void request() const { m_flag->store(true); }
    bool requested() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag = std::make_shared<std::atomic<bool>>(false);
};

// What a running job tells whoever runs it (the window's or the command line's thread wrapper, a
// test), and how it learns that it should stop. A job's end travels in its result, not here.
class JobContext
{
public:
    explicit JobContext(StopToken stop = {});
    virtual ~JobContext();
    JobContext(const JobContext &) = delete;
    JobContext &operator=(const JobContext &) = delete;

    bool stop_requested() const { return m_stop.requested(); }
    const StopToken &stop_token() const { return m_stop; }

    void log(const LogEvent &event) { on_log(event); }
    // Overall progress, 0 to 100; a value already reported is not reported again.
    void progress(int percent);
    // Files accounted for by a rename or an undo, of `total`.
    void files_done(int done, int total) { on_files_done(done, total); }
    // A rename step made on disk (temporary ones included), in the order made.
    void step_made(const QString &old_path, const QString &new_path) { on_step_made(old_path, new_path); }
    // The rename's undo log exists now.
    void undo_log_ready(const QString &path) { on_undo_log_ready(path); }

protected:
    virtual void on_log(const LogEvent &event) = 0;
    virtual void on_progress(int /*percent*/) { }
    virtual void on_files_done(int /*done*/, int /*total*/) { }
    virtual void on_step_made(const QString & /*old_path*/, const QString & /*new_path*/) { }
    virtual void on_undo_log_ready(const QString & /*path*/) { }

private:
    StopToken m_stop;
    int m_progress_shown = -1;
};
