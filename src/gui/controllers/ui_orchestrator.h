#pragma once

#include "records/app_types.h"
#include "records/skipped_file.h"

#include <QObject>
#include <QString>

class LogPanel;
class PreviewPanel;
class WindowHost;
struct OperationState;

// The files a run's steps gave a new name (a stop between a temporary name and the final one counts
// the file as not renamed yet).
int renamed_file_count(const ActionList &actions);

// Two sentences one after the other, spaced as the user's language spaces them.
QString join_sentences(const QString &first, const QString &second);

// The files a preview left out, counted by reason in words ("1 file is skipped: no capture time."),
// empty when it left none out.
QString skipped_files_sentence(const SkippedFiles &files);

// Closes the preview, rename and undo runs once their worker reports its end. It has no state of
// its own; it works on the window's operation state, the log and the preview.
class UIOperationOrchestrator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UIOperationOrchestrator)

public:
    UIOperationOrchestrator(
        OperationState &state, WindowHost &host, LogPanel &log, PreviewPanel &preview, QObject *parent = nullptr);

    void on_preview_finished(bool success, const QString &message);
    void on_finished(bool success, const QString &message);
    void on_undo_finished(bool success, const QString &message);

private:
    // An empty line, the separator and the run's last line, straight into the log.
    void write_closing_lines(const QString &last_line);
    bool dialogs_allowed() const;
    // "IMG_0105.JPG was no longer there. All 11 renames were undone; nothing changed. Preview again."
    QString failure_text(int renamed, int planned, const QString &message) const;

    OperationState &state;
    WindowHost &host;
    LogPanel &log;
    PreviewPanel &preview;
};
