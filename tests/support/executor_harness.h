#pragma once

// Plays the rename job's part around the executor: each step goes to an undo log before it is made,
// made steps and log lines are kept, and, as the job does, a run with errors is rolled back when
// `auto_rollback` is on.
#include "engine/executor.h"
#include "engine/rollback.h"
#include "engine/undo_log.h"
#include "naming/rules.h"

#include <QString>
#include <QStringList>

#include <functional>

struct ExecutorHarness final : ExecutorReport {
    ActionList steps;
    QStringList log_lines;
    std::function<bool()> stop;
    // Called after each step made, with the number made so far.
    std::function<void(int)> after_step;
    UndoLogManager undo_log;
    std::optional<RollbackStats> rollback;

    // Each harness logs into a folder of its own: two logs opened in the same second would otherwise
    // share one file.
    explicit ExecutorHarness(const QString &log_folder_name)
        : undo_log({}, {}, log_folder_name)
    {
        if (!undo_log.prepare())
            qFatal("cannot open the undo log");
    }

    ExecutionResult run(QList<RenameOp> &ops, bool auto_rollback = true, ExecutorOptions options = {})
    {
        RenameExecutor executor(*this, options);
        const ExecutionResult result = executor.execute_ops(ops, int(ops.size()), 0);
        if (result.error_count > 0 && auto_rollback && !steps.isEmpty()) {
            engine::RollbackCallbacks callbacks;
            callbacks.log_cb = [this](const LogEvent &event) { log_lines << event.text(); };
            rollback = engine::_rollback_rename_actions(steps, callbacks);
            log_lines << QStringLiteral("❌ Errors occurred. Auto-rollback %1: ok %2, skipped %3, failed %4")
                             .arg(rollback->ok ? QStringLiteral("completed") : QStringLiteral("incomplete"))
                             .arg(rollback->undone)
                             .arg(rollback->skipped)
                             .arg(rollback->errors);
        }
        return result;
    }

    // Steps as "old>new" names, each temporary name written T.
    QStringList step_names() const
    {
        QStringList names;
        for (const auto &[old_path, new_path] : steps) {
            const auto shown = [](const QString &path) {
                const QString name = naming::base_name(path);
                return name.startsWith(QLatin1String("__renametmp__")) ? QStringLiteral("T") : name;
            };
            names << shown(old_path) + u'>' + shown(new_path);
        }
        return names;
    }

    bool stop_requested() const override { return stop && stop(); }
    void log(const LogEvent &event) override { log_lines << event.text(); }
    bool write_step(const UndoStep &step, QString *error) override
    {
        return undo_log.append_record(undo_log_rename_record(step.old_path, step.new_path), error);
    }
    void step_made(const UndoStep &step, const StampedRename &) override
    {
        steps.append(step.pair());
        if (after_step)
            after_step(int(steps.size()));
    }
    void files_done(int, int) override { }
};
