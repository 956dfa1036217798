#pragma once

#include "cli_options.h"
#include "cli_thumbnails.h"
#include "exiftool_digest.h"

#include "config/app_config_io.h"
#include "records/app_config.h"

#include <QObject>
#include <QSet>
#include <QString>

class JobThread;
class QSocketNotifier;
struct JobEnd;
struct RenameResult;

// A run's configuration: the settings file first, then the command line for this run only.
AppConfig cli_run_config(const CliOptions &options, const ConfigMap &stored);

// Runs one command of the command-line tool: jobs on their threads, their reports on the terminal,
// Ctrl-C and SIGTERM turned into a stop request.
class CliSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CliSession)

public:
    explicit CliSession(CliOptions options, QObject *parent = nullptr);
    ~CliSession() override;

    // The process exit code: 0 success, 1 failure, 2 refused, 3 stopped.
    int run();

private:
    int run_preview_or_rename();
    int run_undo();
    int run_formats();
    int run_cache_clear();
    // "cameras": the cameras of a selection, or with --match the correction between two of them.
    int run_cameras();

    // Runs a job to its end while printing its reports (its result arrives with its end signal).
    void run_job(JobThread &job);
    void on_log_event(const LogEvent &event);
    // A failed run always says why on standard error, also when its log lines were not shown;
    // `outcome` stands in when the run recorded no reason.
    void report_failure(const JobEnd &end, const QString &outcome);
    // "Completed: 12 files renamed.", or what a failed run's rollback did.
    static QString rename_outcome(const RenameResult &rename);
    void draw_progress();
    void clear_progress();
    void on_stop_signal();
    bool confirm(const QString &question);
    QStringList worker_inputs(FormatFilter format_filter) const;
    // Once the run's outcome is printed: waits for the thumbnail cache to follow the renames and
    // says once when thumbnails stayed behind (the run's exit code stays as it is).
    void finish_thumbnails();

    CliOptions m_options;
    ExifToolDigest m_exiftool_digest;
    CliThumbnails m_thumbnails;
    QSet<QString> m_printed_lines;
    JobThread *m_current = nullptr;
    QSocketNotifier *m_signal_notifier = nullptr;
    bool m_stop_requested = false;
    bool m_progress_on_terminal = false;
    bool m_progress_drawn = false;
    int m_percent = 0;
    int m_done = 0;
    int m_total = 0;
};
