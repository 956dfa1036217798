/*
 * Moves one job onto a thread of its own: a constructor stores the request with its kind, and
 * run() hands it to the matching job function. Meanwhile the job's reports pass through a context
 * that emits them as signals of the thread object. Whether the job returns or throws a standard
 * exception, run() then emits the finish signal of its kind.
 */
#include "engine/job_thread.h"

#include <exception>

namespace {

// The thread's side of a job: each report becomes a signal of the thread object.
class SignalContext final : public JobContext
{
public:
    SignalContext(JobThread &thread, StopToken stop)
        : JobContext(std::move(stop))
        , m_thread(thread)
    {
    }

protected:
    void on_log(const LogEvent &event) override { emit m_thread.log_event(event); }
    void on_progress(int percent) override { emit m_thread.progress_updated(percent); }
    void on_files_done(int done, int total) override { emit m_thread.file_processed(done, total); }
    void on_step_made(const QString &old_path, const QString &new_path) override
    {
        emit m_thread.rename_action(old_path, new_path);
    }
    void on_undo_log_ready(const QString &path) override { emit m_thread.undo_log_ready(path); }

private:
    JobThread &m_thread;
};

} // namespace

JobThread::JobThread(Kind kind, QObject *parent)
    : QThread(parent)
    , m_kind(kind)
{
    // Queued connections copy signal arguments by meta type, so these types are registered before
    // the thread can emit them.
    qRegisterMetaType<LogEvent>();
    qRegisterMetaType<PreviewResult>();
    qRegisterMetaType<RenameResult>();
    qRegisterMetaType<UndoResult>();
}

JobThread::JobThread(PreviewRequest request, QObject *parent)
    : JobThread(Kind::Preview, parent)
{
    m_request = std::move(request);
}

JobThread::JobThread(RenameRequest request, QObject *parent)
    : JobThread(Kind::Rename, parent)
{
    m_request = std::move(request);
}

JobThread::JobThread(UndoRequest request, QObject *parent)
    : JobThread(Kind::Undo, parent)
{
    m_request = std::move(request);
}

JobThread::~JobThread()
{
    // This asks for no stop, so a running job holds the caller until it ends unless request_stop()
    // came first; a thread never started returns at once.
    wait();
}

void JobThread::request_stop()
{
    // The token keeps a request made before start(), whereas QThread ignores an interruption
    // request while the thread is not running.
    m_stop.request();
    requestInterruption();
}

void JobThread::run()
{
    SignalContext context(*this, m_stop);
    // The request is the job's alone from here on: a rename's plan is let go as the run ends. The jobs
    // catch their own failures; one that escapes them (no memory left to start) still ends the job.
    const auto failed = [](const char *what) {
        JobEnd end;
        end.outcome = QStringLiteral("Failed: %1").arg(QString::fromUtf8(what));
        end.errors.append(QString::fromUtf8(what));
        return end;
    };
    switch (m_kind) {
    case Kind::Preview: {
        PreviewResult result;
        try {
            result = run_preview(std::get<PreviewRequest>(std::exchange(m_request, {})), context);
        } catch (const std::exception &error) {
            result.end = failed(error.what());
        }
        // Emitted outside the try, so a job that threw still reports its end.
        emit preview_finished(result);
        break;
    }
    case Kind::Rename: {
        RenameResult result;
        try {
            // The exchange leaves an empty preview request behind; a second start of this thread
            // would make std::get throw and end as failed.
            result = run_rename(std::get<RenameRequest>(std::exchange(m_request, {})), context);
        } catch (const std::exception &error) {
            result.end = failed(error.what());
        }
        emit rename_finished(result);
        break;
    }
    case Kind::Undo: {
        UndoResult result;
        try {
            result = run_undo(std::get<UndoRequest>(std::exchange(m_request, {})), context);
        } catch (const std::exception &error) {
            result.end = failed(error.what());
        }
        emit undo_finished(result);
        break;
    }
    }
}
