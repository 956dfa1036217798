#pragma once

#include "records/log_event.h"
#include "records/platform.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class FileDialogs;
class QCheckBox;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;

// A saved log's bytes: UTF-8 without a byte-order mark, each line ending the platform's way.
QByteArray saved_log_bytes(const QString &plain_text, OsPlatform platform = current_platform());

// The progress bar with its Stop button, and the log view with its switches and buttons. Worker
// lines wait in a buffer and reach the view in batches from a short timer, so a flood of lines
// never stalls the window.
class LogPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogPanel)
    // Tests age the status throttle instead of waiting for it.
    friend struct LogPanelTestPeer;

public:
    static constexpr int LOG_FLUSH_INTERVAL_MS = 50;
    static constexpr int LOG_LINES_PER_FLUSH = 200;
    static constexpr int LOG_BUFFER_TRIM_ABOVE = 20000;
    static constexpr int LOG_BUFFER_KEEP = 10000;
    static constexpr int LOG_MAX_BLOCKS = 5000;
    static constexpr double STATUS_MIN_INTERVAL_S = 0.12;
    // A run says how long it has left once it has run this long (earlier guesses jump about).
    static constexpr double TIME_LEFT_AFTER_S = 3.0;
    // Lines an unfolded log view shows at least.
    static constexpr int LOG_MIN_LINES = 3;

    // "about 2 min left" for a number of seconds.
    static QString time_left_text(double seconds);

    // `run_options` (switches of how a run works) sit in the progress title row, before "Stop";
    // the save dialog opens through `dialogs`.
    LogPanel(int button_height, const QList<QWidget *> &run_options, const FileDialogs &dialogs,
        QWidget *parent = nullptr);

    QProgressBar *progress_bar() const { return m_progress_bar; }
    QPushButton *stop_button() const { return m_stop_btn; }
    QCheckBox *verbose_check() const { return m_log_check; }
    QPushButton *copy_button() const { return m_copy_btn; }
    QPushButton *save_button() const { return m_save_btn; }
    QPushButton *clear_button() const { return m_clear_btn; }
    QTextEdit *log_view() const { return m_log_text; }
    // Folds the log view away (checked: shown).
    QToolButton *log_toggle() const { return m_log_toggle; }
    bool is_log_folded() const;
    // The "Logs:" row and the log view. The window may lay it out apart from the progress bar (under
    // the file list while the help pane is hidden); dock_log_block takes it back under the bar.
    QWidget *log_block() const { return m_log_block; }
    bool is_log_block_docked() const;
    void dock_log_block();
    // Copy, Save and Clear on a row of their own under the "Logs:" row (for a narrow column).
    void set_log_buttons_below_title(bool below);
    bool are_log_buttons_below_title() const;
    // Tighter margins for a short window, so the log keeps a few lines beside the preview's rows.
    void set_compact(bool compact);
    QTimer *flush_timer() const { return m_flush_timer; }
    // Worker lines still waiting for the view.
    const QStringList &buffered_lines() const { return m_log_buffer; }

    bool is_verbose() const;
    // Shows the stored switch without announcing a change.
    void set_verbose(bool on);
    bool is_log_empty() const;

    void set_progress_bar_theme(const QString &color);
    // A run's share done in percent, until its steps are counted (update_status then fills the bar);
    // 0 empties the bar.
    void update_progress(int value);
    // Shows what a run that ended early did, in words on the bar; the next progress value puts the
    // percentage back.
    void show_progress_outcome(const QString &text, int value);
    // A worker's event: shown when its kind belongs to the short log, or always with "Verbose logs".
    void append_log(const LogEvent &event);
    // Writes a line of the window's own straight into the view, after every line still buffered.
    void append_log_direct(const QString &line);
    QString now_timestamp() const;
    void ensure_log_horizontal_left();
    void start_log_session(const QString &title);
    void append_log_session_end();
    void copy_log_to_clipboard();
    void update_status(int processed, int total);
    void update_undo_status(int processed, int total);
    void save_log();
    void clear_log();

signals:
    void stop_clicked();
    void verbose_toggled(bool on);
    // The log view was folded away or shown again.
    void log_folded(bool folded);
    // A transient line for the status bar; 0 ms keeps it until the next one.
    void status_message(const QString &text, int timeout_ms);

private:
    void flush_log_buffer();
    // Empties the buffer into the view, so a direct line or a clearing never overtakes it.
    void flush_whole_buffer();
    void append_lines_to_view(const QStringList &lines);
    QString timestamp_line() const;
    double monotonic_seconds() const;
    // Shared by the rename and undo status lines: each keeps its own last time and percentage.
    void show_throttled_status(
        const QString &label, int processed, int total, double &last_t, std::optional<int> &last_percent);
    // The time left of a run at `done` of `total` steps, or nothing while it is too early to say.
    std::optional<double> seconds_left(int done, int total);

    const FileDialogs &m_dialogs;
    QProgressBar *m_progress_bar = nullptr;
    QPushButton *m_stop_btn = nullptr;
    QCheckBox *m_log_check = nullptr;
    QPushButton *m_copy_btn = nullptr;
    QPushButton *m_save_btn = nullptr;
    QPushButton *m_clear_btn = nullptr;
    QTextEdit *m_log_text = nullptr;
    QToolButton *m_log_toggle = nullptr;
    QWidget *m_log_block = nullptr;
    QVBoxLayout *m_layout = nullptr;
    bool m_compact = false;
    QHBoxLayout *m_title_row_layout = nullptr;
    QWidget *m_log_buttons_row = nullptr;

    QStringList m_log_buffer;
    QTimer *m_flush_timer = nullptr;
    QElapsedTimer m_monotonic;
    double m_last_status_t = 0.0;
    std::optional<int> m_last_status_percent;
    double m_last_undo_status_t = 0.0;
    std::optional<int> m_last_undo_status_percent;
    // When the run in progress started, and when and at which count its steps started to be counted.
    double m_run_started_t = 0.0;
    double m_steps_started_t = -1.0;
    int m_steps_started_at = 0;
    bool m_outcome_shown = false;
};
