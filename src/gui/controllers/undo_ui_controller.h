#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class WindowHost;
class RunHistoryDialog;
class RunStepsDialog;

// The "Recovery" menu's work on undo logs: finding the latest, opening the folder, exporting and
// replaying a log. The logs live in the recovery folder under the home folder; the folder name of
// earlier versions is still searched.
class UndoUIController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UndoUIController)

public:
    // `last_undo_log` is the recovery log of the window's last rename (empty when none).
    UndoUIController(WindowHost &host, const QString &last_undo_log, const QString &undo_log_dirname,
        const QString &undo_log_prefix, QObject *parent = nullptr);

    QString find_latest_undo_log_path() const;
    // The folder that holds the recovery logs: this version's, or the earlier version's while only
    // that one holds any.
    QString recovery_folder() const;
    void open_undo_log_dir();
    void export_latest_undo_log();
    void undo_from_log_file();
    // The checks, question and worker of a restore, for a log already chosen; true when the undo
    // worker was started.
    bool undo_log(const QString &path);
    // The run history dialog (one at a time) and the steps of one run.
    void show_run_history();
    RunHistoryDialog *run_history_dialog() const;

    const QString &undo_log_dirname() const { return _undo_dirname; }
    const QString &undo_log_prefix() const { return _undo_prefix; }

    // A chosen export name with ".jsonl" as its extension (kept when it already is, in any case).
    static QString with_jsonl_extension(const QString &path);

private:
    QString _get_base_dir(const QString &name) const;
    bool _has_any_logs(const QString &folder) const;
    void _show_run_steps(const QString &log_path);
    void _save_run_steps(RunStepsDialog &dialog);

    WindowHost &host;
    const QString &_last_undo_log;
    QString _undo_dirname;
    QString _legacy_undo_dirname;
    QString _undo_prefix;
    QPointer<RunHistoryDialog> _history_dialog;
};
