/*
 * Turns the end of a preview, a rename run or an undo into what the user sees: the phase of the
 * window, a status message, log lines and, unless the window is about to close, a dialog. Each
 * handler first reads the shared state to tell a stop from a failure, and only then sets the new
 * phase. The outcome of a rename run is built sentence by sentence from the counts of finished
 * renames, planned renames and skipped files. Every handler closes the log session as its last log
 * call.
 */
#include "controllers/ui_orchestrator.h"

#include "controllers/window_host.h"
#include "engine/job_results.h"
#include "naming/rules.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMessageBox>
#include <QScopeGuard>
#include <QPushButton>

#include <algorithm>

namespace {

const QString SEPARATOR = QString(40, u'=');

} // namespace

// The state, the host and both panels are held by reference, so they must outlive this object.
UIOperationOrchestrator::UIOperationOrchestrator(
    OperationState &state, WindowHost &host, LogPanel &log, PreviewPanel &preview, QObject *parent)
    : QObject(parent)
    , state(state)
    , host(host)
    , log(log)
    , preview(preview)
{
}

void UIOperationOrchestrator::write_closing_lines(const QString &last_line)
{
    log.append_log_direct(QString());
    log.append_log_direct(SEPARATOR);
    log.append_log_direct(last_line);
}

bool UIOperationOrchestrator::dialogs_allowed() const
{
    // A window that is closing once its worker ends asks nothing more of the user.
    return !state.close_when_worker_ends;
}

void UIOperationOrchestrator::on_preview_finished(bool success, const QString &)
{
    // Read before set_phase below, which replaces the phase being tested. A failure while stopping
    // is the user's stop; a preview that still succeeded counts as ready.
    const bool stopped = !success && state.phase == Phase::Stopping;
    // A preview that succeeded without any rows leaves nothing to rename, so the window goes back
    // to idle.
    host.set_phase(success && !preview.rows().isEmpty() ? Phase::Previewed : Phase::Idle);
    if (stopped) {
        host.show_status(QCoreApplication::translate("MainWindow", "Preview stopped"), 5000);
        write_closing_lines(QCoreApplication::translate("MainWindow", "Preview stopped"));
    } else if (success) {
        host.show_status(QCoreApplication::translate("MainWindow", "Preview ready"), 5000);
    } else {
        host.show_status(QCoreApplication::translate("MainWindow", "Preview failed"), 8000);
        if (dialogs_allowed())
            QMessageBox::warning(host.dialog_parent(), QCoreApplication::translate("MainWindow", "Warning"),
                QCoreApplication::translate(
                    "MainWindow", "Preview failed. Please check the logs for details."));
    }
    // Comes after the warning above, whose call returns only when the user has closed it.
    log.append_log_session_end();
}

namespace {

// "Renamed 14 files." or, with sidecars, "Renamed 14 files and 1 sidecar." after a complete run.
QString renamed_text(int renamed, int planned_sidecars)
{
    // Sidecars are part of the renamed count, so they are limited to it and then subtracted: 15
    // renamed with 1 sidecar planned reads as 14 files and 1 sidecar. Without the limit, 2 renamed
    // with 3 planned would give -1 files. The count must not be negative, since clamp needs its
    // lower bound at or below the upper one.
    const int sidecars = std::clamp(planned_sidecars, 0, renamed);
    if (sidecars == 0)
        return QCoreApplication::translate("MainWindow", "Renamed %n files.", nullptr, renamed);
    return QCoreApplication::translate("MainWindow", "Renamed %1 and %2.")
        .arg(QCoreApplication::translate("MainWindow", "%n files", nullptr, renamed - sidecars),
            QCoreApplication::translate("MainWindow", "%n sidecars", nullptr, sidecars));
}

} // namespace

// Both sentences are filled in by one arg call, so a "%2" in a file name within the first stays
// plain text; two calls in a row would replace it.
QString join_sentences(const QString &first, const QString &second)
{
    // English puts a space after a full stop; Chinese puts none after "。".
    return QCoreApplication::translate("MainWindow", "%1 %2", "two sentences in a row").arg(first, second);
}

QString skipped_files_sentence(const SkippedFiles &files)
{
    // One clause per reason, in the order the reasons first appear.
    QStringList reasons;
    // The hash has no order of its own, which is why the list beside it remembers when each reason
    // first came up. Reasons A, B, A give the clauses A with 2 files and B with 1.
    QHash<QString, int> counts;
    for (const SkippedFile &file : files) {
        if (!counts.contains(file.reason))
            reasons.append(file.reason);
        ++counts[file.reason];
    }
    if (reasons.isEmpty())
        return QString();
    QStringList parts;
    for (const QString &reason : std::as_const(reasons)) {
        // One reason has its own short wording. The others serve as translation keys themselves,
        // and translate returns the key unchanged when it has no translation.
        const QString said = reason == QLatin1String(SKIP_REASON_MISSING_CAPTURE_TIME)
            ? QCoreApplication::translate("MainWindow", "no capture time")
            : QCoreApplication::translate("Skip", reason.toUtf8().constData());
        parts << QCoreApplication::translate("MainWindow", "%n file is skipped: %1", nullptr, counts.value(reason))
                     .arg(said);
    }
    // The clauses share one full stop at the end, so the result can be joined to other sentences
    // as it is.
    return parts.join(QCoreApplication::translate("MainWindow", "; "))
        + QCoreApplication::translate("MainWindow", ".");
}

int renamed_file_count(const ActionList &actions)
{
    // A file parked under a temporary name on its way to a taken name counts once, at its last step.
    int count = 0;
    for (const auto &[old_path, new_path] : actions) {
        // Swapping a and b takes three steps, a to a temporary name, b to a, and the temporary
        // name to b. The first is left out, which makes 2 files.
        if (!naming::is_temporary_name(new_path))
            ++count;
    }
    return count;
}

QString UIOperationOrchestrator::failure_text(int renamed, int planned, const QString &message) const
{
    QString cause;
    const QString file = state.failed_file;
    // The recorded reason picks a sentence that names the file; any other value, an empty one
    // included, falls back to the message of the run. The file and the failure text go in with one
    // arg call, so percent signs in a file name do no harm.
    if (state.failed_why == QLatin1String("missing"))
        cause = QCoreApplication::translate("MainWindow", "%1 was no longer there.").arg(file);
    else if (state.failed_why == QLatin1String("changed"))
        cause = QCoreApplication::translate("MainWindow", "%1 was changed or replaced after the preview.").arg(file);
    else if (state.failed_why == QLatin1String("failed"))
        cause = QCoreApplication::translate("MainWindow", "%1 could not be renamed: %2.").arg(file, state.failure);
    else
        cause = outcome_text(message) + u'.';

    QString result;
    // Undone renames are reported first, whatever the count of renames says. Otherwise 4 renamed
    // of 10 planned reads "4 of 10 files keep their new names", followed by the choice between
    // Confirm and Undo.
    if (state.rolled_back_renames > 0)
        result = QCoreApplication::translate(
            "MainWindow", "All %n renames were undone; nothing changed.", nullptr, state.rolled_back_renames);
    else if (renamed == 0)
        result = QCoreApplication::translate("MainWindow", "No file was renamed; nothing changed.");
    else
        result = QCoreApplication::translate("MainWindow", "%1 of %2 files keep their new names. %3")
                     .arg(QLocale().toString(renamed), QLocale().toString(planned),
                         QCoreApplication::translate(
                             "MainWindow", "Confirm keeps the new names; Undo puts the old ones back."));
    // A new preview is suggested only when no new name is left to confirm or undo.
    const QString next = renamed == 0 ? QCoreApplication::translate("MainWindow", "Preview again.") : QString();
    QString text = join_sentences(cause, result);
    if (!next.isEmpty())
        text = join_sentences(text, next);
    return text;
}

void UIOperationOrchestrator::on_finished(bool success, const QString &message)
{
    // Has to come before set_phase, which would replace the stopping phase.
    const bool stopped = !success && state.phase == Phase::Stopping;
    // New names wait for Confirm or Undo.
    host.set_phase(state.last_rename_actions.isEmpty() ? Phase::Idle : Phase::Renamed);
    const int renamed = renamed_file_count(state.last_rename_actions);
    // Never below the renamed count, so "%1 of %2" cannot name more files than planned and the
    // percentage stays at 100 or less.
    const int planned = std::max(state.planned_renames, renamed);
    const QString keep_or_undo = QCoreApplication::translate(
        "MainWindow", "Confirm keeps the new names; Undo puts the old ones back.");
    // The files the preview left out are counted in the run's outcome too, where the user looks last.
    const QString skipped = skipped_files_sentence(preview.skipped_files());
    if (stopped) {
        QString outcome;
        if (renamed == 0) {
            outcome = QCoreApplication::translate("MainWindow", "Stopped before any rename: nothing changed");
            // The progress text is set before the sentence on skipped files is added, so it stays
            // short and without a full stop.
            log.show_progress_outcome(outcome, 0);
            if (!skipped.isEmpty())
                outcome = join_sentences(outcome + QCoreApplication::translate("MainWindow", "."), skipped);
        } else {
            outcome = QCoreApplication::translate("MainWindow", "Stopped: %1 of %2 renamed, kept")
                          .arg(QLocale().toString(renamed), QLocale().toString(planned));
            // The product is taken in 64 bits, since a count above about 21 million times 100 no
            // longer fits an int. 30 of 80 renamed gives 37, rounded down.
            log.show_progress_outcome(outcome, planned > 0 ? int(qint64(renamed) * 100 / planned) : 0);
            outcome = outcome + QCoreApplication::translate("MainWindow", ".");
            if (!skipped.isEmpty())
                outcome = join_sentences(outcome, skipped);
            outcome = join_sentences(outcome, keep_or_undo);
            // The files the stop left without a new name: 80 planned and 30 renamed leave 50.
            state.files_left = std::max(0, planned - renamed);
        }
        host.show_status(outcome, 0);
        write_closing_lines(outcome);
        log.append_log_session_end();
        return;
    }
    if (success) {
        // A run can succeed with nothing to rename, which gets a sentence of its own instead of
        // "Renamed 0 files".
        QString outcome = renamed == 0
            ? QCoreApplication::translate("MainWindow", "Completed: every file already had its new name.")
            : renamed_text(renamed, state.planned_sidecar_renames);
        if (!skipped.isEmpty())
            outcome = join_sentences(outcome, skipped);
        // Confirm and Undo are mentioned last, and only when there are new names to decide on.
        if (renamed > 0)
            outcome = join_sentences(outcome, keep_or_undo);
        host.show_status(outcome, 0);
        // Status and log are written before the dialog, so the outcome can already be read behind
        // it and is there when no dialog is allowed.
        write_closing_lines(outcome);
        if (dialogs_allowed())
            QMessageBox::information(
                host.dialog_parent(), QCoreApplication::translate("MainWindow", "Done"), outcome);
    } else {
        // What went wrong (the file named), what became of the run (counted), and the next step.
        const QString text = failure_text(renamed, planned, message);
        host.show_status(text, 0);
        write_closing_lines(text);
        // The text and the percentage come from the same two counts. The check on the planned
        // count avoids a division by zero when a run fails with nothing planned or renamed.
        log.show_progress_outcome(renamed == 0
                ? QCoreApplication::translate("MainWindow", "Failed: nothing changed")
                : QCoreApplication::translate("MainWindow", "Failed: %1 of %2 renamed, kept")
                      .arg(QLocale().toString(renamed), QLocale().toString(planned)),
            planned > 0 ? int(qint64(renamed) * 100 / planned) : 0);
        if (dialogs_allowed())
            QMessageBox::warning(host.dialog_parent(), QCoreApplication::translate("MainWindow", "Warning"), text);
    }
    log.append_log_session_end();
}

void UIOperationOrchestrator::on_undo_finished(bool success, const QString &message)
{
    const bool stopped = !success && state.phase == Phase::Stopping;
    // Runs on leaving the function, after the name of the run and the number of restores have been
    // used in the messages below, and on every outcome. Clearing them earlier would empty those
    // messages.
    const auto forget_run = qScopeGuard([this] {
        state.undo_run.clear();
        state.undo_restores = 0;
    });
    // Only a completed undo forgets the renames and the path of their log; after a stop or a
    // failure both are kept.
    if (success) {
        state.last_rename_actions.clear();
        state.last_undo_log_path.clear();
    }
    // The window becomes idle on every outcome, also when the renames are kept.
    host.set_phase(Phase::Idle);
    host.show_status(
        stopped ? QCoreApplication::translate("MainWindow", "Recovery stopped") : outcome_text(message),
        stopped ? 5000 : 8000);
    if (stopped) {
        write_closing_lines(QCoreApplication::translate("MainWindow", "Recovery stopped"));
    } else if (success) {
        // The log names the undone run when the state holds a name for it.
        write_closing_lines(state.undo_run.isEmpty()
                ? QCoreApplication::translate("MainWindow", "Recovery completed.")
                : QCoreApplication::translate("MainWindow", "Recovery completed: %1.").arg(state.undo_run));
        // Without a count of restored names the dialog uses the general sentence, so it does not
        // report 0 names after a success.
        if (dialogs_allowed())
            QMessageBox::information(host.dialog_parent(), QCoreApplication::translate("MainWindow", "Done"),
                state.undo_restores > 0 ? QCoreApplication::translate(
                                              "MainWindow", "%Ln names restored.", nullptr, state.undo_restores)
                                        : QCoreApplication::translate("MainWindow", "Recovery completed."));
    } else {
        write_closing_lines(QCoreApplication::translate("MainWindow", "Recovery failed or cancelled."));
        if (dialogs_allowed())
            QMessageBox::warning(host.dialog_parent(), QCoreApplication::translate("MainWindow", "Warning"),
                QCoreApplication::translate(
                    "MainWindow", "Recovery failed or was cancelled. Please check the logs."));
    }
    log.append_log_session_end();
}
