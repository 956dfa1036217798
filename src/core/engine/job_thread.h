#pragma once

#include "engine/jobs.h"

#include <QString>
#include <QThread>

#include <variant>

// Runs one job (preview, rename or undo) on a thread of its own and reports through queued signals;
// the job's result travels with its end signal, and nothing is read from the thread afterwards. A
// QThread rather than QtConcurrent: the engine links Qt Core alone, and the window and the command
// line wait for the thread's own end (a close waits for it, so no thread outlives its owner).
class JobThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobThread)

public:
    enum class Kind { Preview, Rename, Undo };

    explicit JobThread(PreviewRequest request, QObject *parent = nullptr);
    explicit JobThread(RenameRequest request, QObject *parent = nullptr);
    explicit JobThread(UndoRequest request, QObject *parent = nullptr);
    // Never destroyed while running: waits for the thread first.
    ~JobThread() override;

    Kind kind() const { return m_kind; }
    // Asks the job to stop; it also holds before start().
    void request_stop();
    bool stop_requested() const { return m_stop.requested(); }

signals:
    void progress_updated(int value);
    void log_event(const LogEvent &event);
    // Files accounted for by a rename or an undo.
    void file_processed(int done, int total);
    // A rename step made on disk, temporary ones included.
    void rename_action(const QString &old_path, const QString &new_path);
    // The rename's undo log exists now.
    void undo_log_ready(const QString &path);
    // Exactly one of these ends each job, after every other report of it.
    void preview_finished(const PreviewResult &result);
    void rename_finished(const RenameResult &result);
    void undo_finished(const UndoResult &result);

protected:
    void run() override;

private:
    JobThread(Kind kind, QObject *parent);

    Kind m_kind;
    std::variant<PreviewRequest, RenameRequest, UndoRequest> m_request;
    StopToken m_stop;
};
