// The window's operations: preview, rename, confirm, undo and stop, and their jobs' reports.
#include "window/main_window.h"

#include "controllers/ui_orchestrator.h"
#include "controllers/undo_ui_controller.h"
#include "dialogs/run_history_dialog.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/ui_palette.h"

#include "engine/run_history.h"
#include "engine/undo_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace {

// These questions start a rename or an undo: Return or Space alone must never answer Yes.
bool ask_yes(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// How many steps the reports of a rename or undo may run ahead of the window. The worker checks for
// a stop before every step, but a click on Stop (or a close) waits in the window's queue behind every
// report already sent: a window that falls behind (a screen reader following every change, a busy
// machine) would see it thousands of steps late. The run waits for the window instead.
constexpr int MAX_STEPS_AHEAD_OF_WINDOW = 16;
// A window whose event loop does not turn for this long holds the run back no more.
constexpr int MAX_WAIT_FOR_WINDOW_MS = 2000;

struct StepReports {
    std::atomic<int> sent { 0 };
    std::atomic<int> handled { 0 };
    std::atomic<bool> released { false };
};

void warn_select_first(QWidget *parent)
{
    QMessageBox::warning(parent, QCoreApplication::translate("MainWindow", "Warning"),
        QCoreApplication::translate("MainWindow", "Please select files or a folder first."));
}

} // namespace

namespace {

// Each step of a run ends with one file_processed report. This connection counts them on the job's
// thread as they are sent and lets the job go on only while the window has handled all but a few.
std::shared_ptr<StepReports> hold_back_when_window_lags(JobThread *w)
{
    auto reports = std::make_shared<StepReports>();
    QObject::connect(
        w, &JobThread::file_processed, w,
        [w, reports](int, int) {
            const int sent = ++reports->sent;
            QElapsedTimer waited;
            waited.start();
            while (sent - reports->handled.load() > MAX_STEPS_AHEAD_OF_WINDOW && !w->stop_requested()
                && !reports->released.load()) {
                if (waited.elapsed() > MAX_WAIT_FOR_WINDOW_MS)
                    reports->released = true;
                QThread::usleep(200);
            }
        },
        Qt::DirectConnection);
    return reports;
}

} // namespace

JobThread *MainWindow::current_job() const
{
    return qobject_cast<JobThread *>(m_worker);
}

void MainWindow::start_worker(JobThread *job)
{
    // A replaced job may still be winding down: it goes only once its thread has ended.
    if (auto *previous = qobject_cast<JobThread *>(m_worker); previous && previous->parent() == this) {
        connect(previous, &QThread::finished, previous, &QObject::deleteLater);
        if (previous->isFinished())
            previous->deleteLater();
    }
    m_worker = job;
    m_worker_finish_reported = false;

    JobThread *w = job;
    // Reports of a job that is no longer the current one are dropped.
    auto current = [this, w] { return m_worker == w; };
    constexpr Qt::ConnectionType queued = Qt::QueuedConnection;
    connect(
        w, &JobThread::progress_updated, this,
        [this, current](int value) {
            if (current())
                m_log->update_progress(value);
        },
        queued);
    connect(
        w, &JobThread::log_event, this,
        [this, current](const LogEvent &event) {
            if (current())
                m_log->append_log(event);
        },
        queued);

    // The run's end report, once: the handler closes the run in the window.
    const auto ended = [this, current] {
        if (!current())
            return false;
        m_worker_finish_reported = true;
        return true;
    };
    // Progress of a rename or an undo, counted so that the job never runs far ahead of the window.
    // The report keeps a plain flag, not the panel's member-function pointer: g++ 12 reached a pointer
    // to member captured from the enclosing lambda's parameter through that lambda's finished frame.
    const auto connect_file_processed = [this, w, current](bool undo) {
        auto reports = hold_back_when_window_lags(w);
        connect(
            w, &JobThread::file_processed, this,
            [this, current, reports, undo](int done, int total) {
                ++reports->handled;
                if (!current())
                    return;
                if (undo)
                    m_log->update_undo_status(done, total);
                else
                    m_log->update_status(done, total);
            },
            queued);
    };

    switch (w->kind()) {
    case JobThread::Kind::Preview:
        connect(
            w, &JobThread::preview_finished, this,
            [this, ended](const PreviewResult &result) {
                if (!ended())
                    return;
                on_preview_finished(result);
                restore_action_focus();
            },
            queued);
        break;
    case JobThread::Kind::Undo:
        connect_file_processed(true);
        connect(
            w, &JobThread::undo_finished, this,
            [this, ended](const UndoResult &result) {
                if (!ended())
                    return;
                const ActionList undone = m_state.last_rename_actions;
                m_orchestrator->on_undo_finished(result.end.success, result.end.outcome);
                // The shared thumbnail cache follows, off the window thread.
                m_preview->follow_renames(result.moves);
                follow_files_on_disk(undone);
                if (RunHistoryDialog *history = m_undo_ui->run_history_dialog())
                    history->reread_entries();
                restore_action_focus();
            },
            queued);
        break;
    case JobThread::Kind::Rename:
        connect_file_processed(false);
        connect(
            w, &JobThread::rename_action, this,
            [this, current](const QString &old_path, const QString &new_path) {
                if (current())
                    on_rename_action(old_path, new_path);
            },
            queued);
        connect(
            w, &JobThread::undo_log_ready, this,
            [this, current](const QString &path) {
                if (current())
                    on_undo_log_ready(path);
            },
            queued);
        connect(
            w, &JobThread::rename_finished, this,
            [this, ended](const RenameResult &result) {
                if (!ended())
                    return;
                on_rename_finished(result);
                restore_action_focus();
            },
            queued);
        break;
    }
    // The thread's own end (after the run's report): a close that waited for it goes ahead now.
    connect(
        w, &QThread::finished, this,
        [this, w] {
            if (!m_state.close_when_worker_ends || m_worker != w)
                return;
            w->wait();
            close();
        },
        queued);
    if (m_before_worker_start)
        m_before_worker_start(w);
    w->start();
}

void MainWindow::show_preview()
{
    if (m_selected_paths.isEmpty()) {
        warn_select_first(this);
        return;
    }
    m_preview->clear_preview_rows();
    m_preview->set_skipped_files({});
    m_preview_plan.reset();
    m_plan_summary = PlanSummary();
    m_settings_panel->set_index_warning({});
    m_file_list->set_preview_note({});
    set_phase(Phase::Previewing);
    m_log->start_log_session(QCoreApplication::translate("MainWindow", "Generating preview..."));
    m_log->set_progress_bar_theme(QString::fromLatin1(UI_COLOR_ACTION_PREVIEW));
    m_log->update_progress(0);
    start_worker(new JobThread(PreviewRequest { worker_input_paths(), worker_config() }, this));
}

void MainWindow::on_preview_finished(const PreviewResult &result)
{
    const bool success = result.end.success;
    m_plan_summary = result.summary;
    m_state.planned_renames = result.summary.renames();
    m_state.planned_sidecar_renames = result.summary.sidecar_renames;
    // The job logs the warning; the Index box keeps it in sight.
    m_settings_panel->set_index_warning(index_overflow_text(result.summary));
    if (success) {
        m_preview->display_preview(result.rows);
        m_preview_plan = result.plan;
        m_preview->set_skipped_files(result.skipped);
    }
    m_orchestrator->on_preview_finished(success, result.end.outcome);
    if (success)
        show_preview_outcome();
}

void MainWindow::show_preview_outcome()
{
    const QString skipped = skipped_files_sentence(m_preview->skipped_files());
    QString text = preview_has_renames()
        ? QCoreApplication::translate("MainWindow", "Preview ready: %1.")
              .arg(m_plan_summary.renames() > 0 ? plan_count_text(m_plan_summary)
                                                : QCoreApplication::translate("MainWindow", "%n files", nullptr,
                                                    int(m_preview->rows().size())))
        : QCoreApplication::translate("MainWindow", "Nothing to rename: every file already has its name.");
    if (!skipped.isEmpty())
        text = join_sentences(text, skipped);
    statusBar()->showMessage(text);
    m_file_list->set_preview_note(skipped);
    // The status line names the files it counts as skipped.
    QStringList lines;
    const SkippedFiles &files = m_preview->skipped_files();
    constexpr qsizetype MAX_LISTED = 30;
    for (qsizetype i = 0; i < std::min(MAX_LISTED, files.size()); ++i) {
        const SkippedFile &file = files.at(i);
        const QString reason = file.reason == QLatin1String(SKIP_REASON_MISSING_CAPTURE_TIME)
            ? QCoreApplication::translate("MainWindow", "no capture time")
            : QCoreApplication::translate("Skip", file.reason.toUtf8().constData());
        lines << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(file.path), reason);
    }
    if (files.size() > MAX_LISTED)
        lines << QCoreApplication::translate("MainWindow", "and %n more", nullptr, int(files.size() - MAX_LISTED));
    statusBar()->setToolTip(lines.join(u'\n'));
}

void MainWindow::start_processing()
{
    if (m_selected_paths.isEmpty()) {
        warn_select_first(this);
        return;
    }
    if (m_state.phase != Phase::Previewed || m_preview->rows().isEmpty()) {
        QMessageBox::information(this, QCoreApplication::translate("MainWindow", "Notice"),
            QCoreApplication::translate("MainWindow", "Please click “Preview Renames” first."));
        return;
    }
    // One count everywhere: media files, with the sidecars that follow them named apart. The warning
    // of days whose index outgrows its digits is repeated here, where the user decides.
    const PlanSummary &summary = m_plan_summary;
    QString question;
    if (summary.sidecar_renames == 0) {
        const int files = summary.renames() > 0 ? summary.file_renames : int(m_preview->rows().size());
        question = QCoreApplication::translate("MainWindow", "You are about to rename %Ln files. Continue?", nullptr, files);
    } else {
        question = QCoreApplication::translate("MainWindow", "You are about to make %1. Continue?")
                       .arg(plan_count_text(summary));
    }
    if (const QString overflow = index_overflow_text(summary); !overflow.isEmpty())
        question += QStringLiteral("\n\n") + overflow;
    if (const QString skipped = skipped_files_sentence(m_preview->skipped_files()); !skipped.isEmpty())
        question += QStringLiteral("\n\n") + skipped;
    if (!ask_yes(this, QCoreApplication::translate("MainWindow", "Confirm"), question))
        return;
    if (!ask_yes(this, QCoreApplication::translate("MainWindow", "Confirm Again"),
            QCoreApplication::translate("MainWindow",
                "Renaming changes file paths and may affect references in photo libraries, editing "
                "projects, or sync tools.\nWe recommend testing on copies first, and ensuring you can "
                "restore via Undo.\n\nContinue anyway?")))
        return;

    m_state.last_rename_actions.clear();
    m_state.last_undo_log_path.clear();
    m_state.failed_file.clear();
    m_state.failed_why.clear();
    m_state.failure.clear();
    m_state.rolled_back_renames = -1;
    m_state.files_left = 0;
    m_state.planned_renames = m_plan_summary.renames() > 0
        ? m_plan_summary.renames()
        : int(std::count_if(m_preview->rows().cbegin(), m_preview->rows().cend(),
            [](const PreviewRow &row) { return row.original != row.new_name; }));
    m_state.planned_sidecar_renames = m_plan_summary.sidecar_renames;
    set_phase(Phase::Renaming);
    m_log->start_log_session(QCoreApplication::translate("MainWindow", "Processing media files..."));
    m_log->set_progress_bar_theme(QString::fromLatin1(UI_COLOR_ACTION_RENAME));
    m_log->update_progress(0);
    // The job itself decides whether the last preview's plan still fits its settings.
    start_worker(
        new JobThread(RenameRequest { worker_input_paths(), worker_config(), m_preview_plan }, this));
}

void MainWindow::on_rename_action(const QString &old_path, const QString &new_path)
{
    m_state.last_rename_actions.append({ old_path, new_path });
}

void MainWindow::on_undo_log_ready(const QString &path)
{
    if (path.isEmpty())
        return;
    m_state.last_undo_log_path = path;
    m_log->append_log_direct(QCoreApplication::translate("MainWindow", "Recovery log: %1").arg(path));
}

void MainWindow::on_rename_finished(const RenameResult &result)
{
    // A plan made or reused by the run counts its renames as the run saw them.
    if (result.summary.renames() > 0) {
        m_plan_summary = result.summary;
        m_state.planned_renames = result.summary.renames();
        m_state.planned_sidecar_renames = result.summary.sidecar_renames;
    }
    if (result.first_failure) {
        static const char *const whys[] = { "missing", "changed", "failed" };
        m_state.failed_file = result.first_failure->file;
        m_state.failed_why = QString::fromLatin1(whys[int(result.first_failure->kind)]);
        m_state.failure = result.first_failure->reason;
    }
    if (result.rolled_back) {
        m_state.rolled_back_renames = renamed_file_count(m_state.last_rename_actions);
        // The files are back under their old names: nothing is left to undo.
        m_state.last_rename_actions.clear();
    }
    m_orchestrator->on_finished(result.end.success, result.end.outcome);
    follow_files_on_disk(m_state.last_rename_actions);
    // The renames made and any rolled back, in order: the shared thumbnail cache follows them.
    m_preview->follow_renames(result.moves);
}

void MainWindow::on_confirm_click()
{
    // The new names are kept; Undo can still take them back.
    set_phase(Phase::Idle);
    // A stopped run kept what it renamed: the rest is one preview away.
    if (m_state.files_left > 0)
        show_status(QCoreApplication::translate(
                        "MainWindow", "Preview again to rename the %Ln files left", nullptr, m_state.files_left),
            0);
    m_state.files_left = 0;
}

void MainWindow::cancel_operation()
{
    const bool from_log
        = !m_state.last_undo_log_path.isEmpty() && QFileInfo(m_state.last_undo_log_path).isFile();
    QString run;
    if (from_log) {
        const UndoLogContents contents = UndoLogManager::read_log_summary(m_state.last_undo_log_path);
        run = describe_run(contents.started, contents.common_folder, contents.step_count);
    }
    // The question names the action once: the run it takes back, or the last rename's files.
    const QString question = run.isEmpty()
        ? QCoreApplication::translate("MainWindow", "Undo the last rename (%Ln files)?", nullptr,
            renamed_file_count(m_state.last_rename_actions))
        : QCoreApplication::translate("MainWindow", "Undo %1?").arg(run);
    if (!ask_yes(this, QCoreApplication::translate("MainWindow", "Confirm Recovery"), question))
        return;
    m_state.undo_restores = renamed_file_count(m_state.last_rename_actions);
    m_log->start_log_session(QCoreApplication::translate("MainWindow", "Starting recovery..."));
    // The run's log holds the same steps with the identity of each file, and keeps this undo's
    // progress.
    if (from_log)
        start_undo_worker_input(UndoInput(m_state.last_undo_log_path));
    else
        start_undo_worker(ActionList(m_state.last_rename_actions));
    m_state.undo_run = run;
}

void MainWindow::stop_processing()
{
    if (!is_worker_running())
        return;
    if (m_state.phase == Phase::Stopping)
        return;
    const bool undo = m_state.phase == Phase::Undoing;
    set_phase(Phase::Stopping);
    JobThread *w = current_job();
    const bool preview = !undo && w && w->kind() == JobThread::Kind::Preview;
    m_log->append_log_direct(QString());
    m_log->append_log_direct(undo ? QCoreApplication::translate("MainWindow", "Stop requested (undo)...")
            : preview             ? QCoreApplication::translate("MainWindow", "Stop requested (preview)...")
                                  : QCoreApplication::translate("MainWindow", "Stop requested (rename)..."));
    m_log->ensure_log_horizontal_left();
    show_status(undo  ? QCoreApplication::translate("MainWindow", "Stopping undo...")
            : preview ? QCoreApplication::translate("MainWindow", "Stopping preview...")
                      : QCoreApplication::translate("MainWindow", "Stopping rename..."),
        0);
    // The job stops between two steps and reports its end; the end handler closes the run then.
    if (w)
        w->request_stop();
    else
        m_worker->requestInterruption();
}

void MainWindow::start_undo_worker(const ActionList &actions)
{
    start_undo_worker_input(undo_input_from_pairs(actions));
}

void MainWindow::start_undo_worker_input(const UndoInput &input)
{
    m_preview->clear_preview_rows();
    set_phase(Phase::Undoing);
    m_log->set_progress_bar_theme(QString::fromLatin1(UI_COLOR_PROGRESS_UNDO));
    m_log->update_progress(0);
    start_worker(new JobThread(UndoRequest { input, worker_config() }, this));
}

void MainWindow::follow_files_on_disk(const ActionList &steps)
{
    // A closing window shows nothing more.
    if (m_selected_paths.isEmpty() || m_state.close_when_worker_ends)
        return;
    const bool one_folder = m_selected_paths.size() == 1 && QFileInfo(m_selected_paths.first()).isDir();
    if (!one_folder && !steps.isEmpty()) {
        // Selected files are followed along the run's steps, forwards after a rename and backwards
        // after an undo; each path ends where a file now is.
        QHash<QString, QString> forward;
        QHash<QString, QString> backward;
        for (const auto &[old_path, new_path] : steps) {
            forward.insert(old_path, new_path);
            backward.insert(new_path, old_path);
        }
        const auto follow = [](const QHash<QString, QString> &map, QString path) {
            for (qsizetype hops = 0; hops <= map.size() && map.contains(path); ++hops)
                path = map.value(path);
            return path;
        };
        for (QString &path : m_selected_paths) {
            if (QFileInfo::exists(path))
                continue;
            for (const QString &candidate : { follow(forward, path), follow(backward, path) }) {
                if (QFileInfo::exists(candidate)) {
                    path = candidate;
                    break;
                }
            }
        }
    }
    refresh_file_list_from_selection();
}

void MainWindow::restore_action_focus()
{
    QWidget *target = m_action_origin;
    m_action_origin = nullptr;
    if (m_state.close_when_worker_ends)
        return;
    const auto usable = [](QWidget *widget) { return widget && widget->isEnabled() && widget->isVisible(); };
    if (!usable(target)) {
        target = nullptr;
        for (QWidget *next : std::initializer_list<QWidget *> { m_preview->confirm_button(),
                 m_preview->start_button(), m_preview->preview_button(), m_file_list->folder_button() }) {
            if (usable(next)) {
                target = next;
                break;
            }
        }
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}
