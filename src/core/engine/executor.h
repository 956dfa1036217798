#pragma once

#include "cache/file_stamp.h"
#include "engine/job_results.h"
#include "engine/undo_log.h"
#include "records/app_config.h"
#include "records/app_types.h"

#include <QSet>
#include <QString>

#include <optional>

// What the executor tells the job that runs it, and what it asks of it.
class ExecutorReport
{
public:
    virtual ~ExecutorReport() = default;
    virtual bool stop_requested() const = 0;
    virtual void log(const LogEvent &event) = 0;
    // Writes one step to the undo log before it is made, so that a crash between the two never
    // leaves a renamed file without its record. False, with the reason, when the log cannot take
    // it: the step is not made and the run stops.
    virtual bool write_step(const UndoStep &step, QString *error) = 0;
    // A step made on disk (temporary ones included), with the file's identity and, when the
    // executor was asked to take them, its stamps right before and right after the rename.
    virtual void step_made(const UndoStep &step, const StampedRename &stamped) = 0;
    // Files accounted for so far, of `total`.
    virtual void files_done(int done, int total) = 0;
};

struct ExecutorOptions {
    // How a target held by a file outside the plan is given a free name.
    QString conflict_policy = QString::fromLatin1(CONFLICT_POLICY);
    // Whether each step reports the file's stamps (the metadata cache moves its entries by them).
    bool stamp_steps = false;
};

// How an execution went. A failed one is rolled back, or not, by the job that ran it.
struct ExecutionResult {
    bool success = true;
    bool stopped = false; // a stop ended it once the units begun were complete
    int processed_count = 0; // renames to final names
    int error_count = 0;
    QStringList error_messages;
    std::optional<StepFailure> first_failure; // the first step that failed on its file
};

// Carries out a plan on disk: renames in dependency order so a name is taken only after its holder
// moved away, parks one file under a temporary name to break a cycle, moves a target held by a file
// outside the plan to a free "__DUP" name (one under which its sidecars' names are free too). A stop
// ends the run once every unit begun is complete. Never replaces an existing file.
class RenameExecutor
{
public:
    explicit RenameExecutor(ExecutorReport &report, ExecutorOptions options = {});

    // The operations are changed in place (the source of a parked one, the target of a resolved one).
    ExecutionResult execute_ops(QList<RenameOp> &ops, int total_files, int no_action_count);

private:
    ExecutorReport &m_report;
    ExecutorOptions m_options;
};

namespace engine {

// A free temporary name in the source's folder: the temporary-name prefix, nanoseconds since the
// epoch and the source's extension, not reserved and not on disk.
QString _make_temp_path(const QString &src_path, const QSet<QString> &reserved_norms);

} // namespace engine
