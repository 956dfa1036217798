#pragma once

#include "engine/job_results.h"
#include "engine/run_history.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

class QAbstractTableModel;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

// Every run found in the recovery folders, newest first. The list shows at once; each log is read
// on a thread of its own and its row fills in when it has been read.
class RunHistoryDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunHistoryDialog)

public:
    RunHistoryDialog(QWidget *parent, const QString &undo_log_dirname, const QString &undo_log_prefix);
    ~RunHistoryDialog() override;

    QTableWidget *table() const { return m_table; }
    // The row of a log, -1 when it is not listed.
    int row_of(const QString &log_path) const;
    void select_row(int row);
    // The selected run's log, empty when none is selected.
    QString selected_log_path() const;
    bool all_read() const { return m_read == m_entries.size(); }
    QPushButton *undo_button() const { return m_undo; }
    QPushButton *steps_button() const { return m_steps; }
    // Reads every listed log again (after an undo changed one), keeping the selection.
    void reread_entries();

signals:
    void undo_requested(const QString &log_path);
    void steps_requested(const QString &log_path);
    void open_folder_requested();
    void all_entries_read();

private:
    void set_entry(int row, const RunHistoryEntry &entry);
    void read_entries();
    void update_buttons();

    struct Row {
        RunHistoryEntry entry;
        bool read = false;
    };
    QList<Row> m_entries;
    QStringList m_paths;
    qsizetype m_read = 0;
    QTableWidget *m_table = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_steps = nullptr;
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
};

// The old and new names of one run's steps, read on a thread of their own, with a button to save
// them as a list like the preview's.
class RunStepsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunStepsDialog)

public:
    RunStepsDialog(QWidget *parent, const QString &log_path);

    QString log_path() const { return m_log_path; }
    // The run's folder (the common folder of its steps), empty until read.
    QString folder() const { return m_folder; }
    // Each step's old and new name, relative to the run's folder.
    const PreviewRows &rows() const;
    bool is_read() const { return m_is_read; }
    QTableView *view() const { return m_view; }

signals:
    void save_requested();
    void steps_read();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void set_steps(const UndoLogContents &contents);

    QString m_log_path;
    QString m_folder;
    bool m_is_read = false;
    QTableView *m_view = nullptr;
    QAbstractTableModel *m_model = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_save = nullptr;
};
