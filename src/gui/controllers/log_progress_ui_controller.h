#pragma once

#include "records/platform.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class MediaRenamerApp;
class QTimer;

// A saved log's bytes: UTF-8 without a byte-order mark, each line ending the platform's way.
QByteArray saved_log_bytes(const QString &plain_text, OsPlatform platform = current_platform());

// The log view, its buttons and the progress bar. Worker lines wait in a buffer and reach the view
// in batches from a short timer, so a flood of lines never stalls the window.
class LogProgressUIController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogProgressUIController)

public:
    static constexpr int LOG_FLUSH_INTERVAL_MS = 50;
    static constexpr int LOG_LINES_PER_FLUSH = 200;
    static constexpr int LOG_BUFFER_TRIM_ABOVE = 20000;
    static constexpr int LOG_BUFFER_KEEP = 10000;
    static constexpr int LOG_MAX_BLOCKS = 5000;
    static constexpr double STATUS_MIN_INTERVAL_S = 0.12;

    explicit LogProgressUIController(MediaRenamerApp &app);

    void set_progress_bar_theme(const QString &color);
    void update_progress(int value);
    void append_log(const QString &message);
    // Writes a line of the window's own straight into the view, after every line still buffered.
    void append_log_direct(const QString &line);
    QString now_timestamp() const;
    void ensure_log_horizontal_left();
    void start_log_session(const QString &title);
    void append_log_session_end();
    bool is_summary_log(const QString &message) const;
    void copy_log_to_clipboard();
    void on_log_detail_toggled();
    void update_status(int processed, int total);
    void update_undo_status(int processed, int total);
    void save_log();
    void clear_log();

    void _flush_log_buffer();

    QStringList _log_buffer;
    QTimer *_log_flush_timer = nullptr;
    double _last_status_update_t = 0.0;
    std::optional<int> _last_status_percent;
    double _last_undo_status_update_t = 0.0;
    std::optional<int> _last_undo_status_percent;

private:
    // Empties the buffer into the view, so a direct line or a clearing never overtakes it.
    void flush_whole_buffer();
    void append_lines_to_view(const QStringList &lines);
    QString timestamp_line() const;
    double monotonic_seconds() const;
    // Shared by the rename and undo status lines: each keeps its own last time and percentage.
    void show_throttled_status(const QString &label, int processed, int total, double &last_t,
        std::optional<int> &last_percent);

    MediaRenamerApp &app;
    QElapsedTimer monotonic;
};
