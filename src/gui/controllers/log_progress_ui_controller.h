#pragma once

#include <QObject>
#include <QString>

class MediaRenamerApp;

// The log view, its buttons and the progress bar.
class LogProgressUIController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogProgressUIController)

public:
    explicit LogProgressUIController(MediaRenamerApp &app);

    void set_progress_bar_theme(const QString &color);
    void update_progress(int value);
    void append_log(const QString &message);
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

private:
    MediaRenamerApp &app;
};
