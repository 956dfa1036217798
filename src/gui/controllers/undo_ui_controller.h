#pragma once

#include <QObject>
#include <QString>

class MediaRenamerApp;

// The "Recovery" menu's work on undo logs: finding the latest, opening the folder, exporting and
// replaying a log.
class UndoUIController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UndoUIController)

public:
    UndoUIController(MediaRenamerApp &app, const QString &undo_log_dirname, const QString &undo_log_prefix);

    QString find_latest_undo_log_path() const;
    void open_undo_log_dir();
    void export_latest_undo_log();
    void undo_from_log_file();

    const QString &undo_log_dirname() const { return dirname; }
    const QString &undo_log_prefix() const { return prefix; }

private:
    MediaRenamerApp &app;
    QString dirname;
    QString prefix;
};
