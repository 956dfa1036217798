/*
 * Runs one parsed command and returns an exit code for it. Preview, rename and undo hand their
 * work to a JobThread through run_job(), which spins a local event loop until the thread ends,
 * while the job's signals bring log lines, progress and the result back to the session. Log lines,
 * questions and the progress bar go to standard error, listings and JSON to standard output. A
 * stop signal travels from the handler through a pipe to on_stop_signal(), which sets
 * m_stop_requested and asks the current job to stop; that flag is never reset, so it also counts
 * for a later job.
 */
#include "cli_session.h"
#include "preview_output.h"

#include "cli_history.h"
#include "cli_print.h"

#include "cache/metadata_cache.h"
#include "records/app_meta.h"
#include "records/app_config.h"
#include "config/app_config_io.h"
#include "selection/file_list_scanner.h"
#include "engine/text_escape.h"
#include "engine/recovery_logs.h"
#include "engine/job_thread.h"
#include "engine/run_history.h"
#include "naming/rules.h"
#include "engine/undo_log.h"
#include "engine/undo_log_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

// Read end first, write end second; -1 marks an end that is not open. It is global because a
// signal handler receives no pointer to the session, so it serves one CliSession at a time.
int g_signal_pipe[2] = {-1, -1};

// Runs in signal context, where printing, allocating or calling Qt is not allowed; write() is
// async-signal-safe. The byte's value means nothing: its arrival wakes the notifier, and
// on_stop_signal() does the real work.
extern "C" void forward_stop_signal(int)
{
    const char byte = 1;
    // The result is dropped on purpose: the write end does not block, and if the pipe is full, the
    // bytes already in it will wake the notifier anyway.
    [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
}

// A stop wins over the job's own result: a job that succeeded although a stop was asked for still
// gives 3. Refusals before a job starts return 2 and do not pass through here.
int exit_code_for(bool ok, bool stopped)
{
    return stopped ? 3 : (ok ? 0 : 1);
}

} // namespace

// Lays the command line over the stored settings for this run; nothing is written back. An option
// that was not given leaves the stored value in force.
AppConfig cli_run_config(const CliOptions &options, const ConfigMap &stored)
{
    StartupSettings settings = read_startup_settings(stored);
    settings.daily_index_digits = options.daily_index_digits.value_or(settings.daily_index_digits);
    settings.naming_template = options.name_template.value_or(settings.naming_template);
    settings.tz_offset_minutes = options.tz_offset_minutes.value_or(settings.tz_offset_minutes);
    // These two switches work in one direction only: --no-cache can turn the cache off but never
    // on, and a stored exiftool_only stays true when the option is absent.
    settings.use_metadata_cache = settings.use_metadata_cache && !options.no_cache;
    settings.exiftool_only = settings.exiftool_only || options.exiftool_only;
    // The format filter is set after the conversion because it is applied to the job's config, not
    // to the startup settings.
    AppConfig config = worker_config_from(settings);
    if (options.format_filter)
        config.format_filter = *options.format_filter;
    return config;
}

CliSession::CliSession(CliOptions options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    // Standard error is tested, not standard output, because the bar is drawn there: piping the
    // listing to a file keeps the bar, redirecting the errors removes it.
    m_progress_on_terminal = ::isatty(STDERR_FILENO) == 1;
    // Both ends are non-blocking: the handler must not hang on a full pipe, and the loop that
    // empties the pipe in on_stop_signal() ends only because read() fails once nothing is left.
    if (::pipe(g_signal_pipe) == 0) {
        ::fcntl(g_signal_pipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl(g_signal_pipe[1], F_SETFL, O_NONBLOCK);
        // Turns a byte in the pipe into an ordinary slot call from the event loop, where printing
        // and calling the job are allowed again.
        m_signal_notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, this);
        connect(m_signal_notifier, &QSocketNotifier::activated, this, &CliSession::on_stop_signal);
    }
}

// run_job() has put the earlier signal handlers back by now, so forward_stop_signal() no longer
// writes to these descriptors. Resetting them to -1 keeps a closed number from being used again.
CliSession::~CliSession()
{
    for (int &fd : g_signal_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// Called once the outcome has been printed. Whatever text finish() returns is shown as a message
// only; the exit code does not change.
void CliSession::finish_thumbnails()
{
    if (const std::optional<QString> left = m_thumbnails.finish())
        print_err_line(*left);
}

int CliSession::run()
{
    switch (m_options.command) {
    case CliCommand::Help:
        write_out(cli_usage());
        return 0;
    case CliCommand::Version:
        print_out_line(QLatin1String("vellamorine-cli ") + QLatin1String(APP_VERSION));
        return 0;
    case CliCommand::Formats:
        return run_formats();
    case CliCommand::Cache:
        return run_cache_clear();
    case CliCommand::Cameras:
        return run_cameras();
    case CliCommand::Undo:
        return run_undo();
    case CliCommand::History:
        return run_history_command(m_options.json);
    case CliCommand::Preview:
    case CliCommand::Rename:
        return run_preview_or_rename();
    }
    // Reached only with a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new command is not handled.
    return 2;
}

int CliSession::run_formats()
{
    // A QSet has no fixed order, so the extensions are sorted to print the same line on every run.
    const auto sorted = [](const QSet<QString> &set) {
        QStringList list(set.begin(), set.end());
        list.sort();
        return list.join(u' ');
    };
    print_out_line(QCoreApplication::translate("Cli", "Photos: %1").arg(sorted(get_photo_extensions())));
    print_out_line(QCoreApplication::translate("Cli", "Videos: %1").arg(sorted(get_video_extensions())));
    print_out_line(QCoreApplication::translate("Cli", "Sidecars (renamed with their media): %1")
                       .arg(sorted(get_sidecar_extensions())));
    return 0;
}

int CliSession::run_cache_clear()
{
    const QString path = MetadataCache::default_path();
    // A cache that was never made is already clear, unless something else holds its folder's place.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // The second half covers a file sitting where the cache's folder should be: no cache can exist
    // there, yet the case goes through MetadataCache instead of being reported as cleared.
    if (QFileInfo::exists(path) || (folder.exists() && !folder.isDir())) {
        MetadataCache cache(path);
        if (!cache.clear()) {
            QString reason = cache.failure_reason();
            if (reason.isEmpty())
                reason = QCoreApplication::translate("Cli", "unknown error");
            // Both values go into a single arg() call, so a "%2" inside the path is not taken for
            // the placeholder of the reason.
            print_err_line(
                QCoreApplication::translate("Cli", "Error: metadata cache could not be cleared (%1): %2")
                    .arg(path, reason));
            return 1;
        }
    }
    print_err_line(QCoreApplication::translate("Cli", "Metadata cache cleared: %1").arg(path));
    return 0;
}

QStringList CliSession::worker_inputs(FormatFilter format_filter) const
{
    // One existing folder goes to the job unchanged; files are filtered by format first.
    QStringList absolute;
    // Made absolute here, so the job does not depend on how the paths were typed.
    for (const QString &path : m_options.paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    // The filter is not applied to a folder here; it reaches the job in the config's format_filter
    // instead.
    if (absolute.size() == 1 && QFileInfo(absolute.first()).isDir())
        return absolute;
    return filter_files_by_format(absolute, format_filter);
}

// Runs a preview job first for both commands. A rename then continues with listing, question and a
// second job that takes over the preview's plan, so what is renamed is what was shown.
int CliSession::run_preview_or_rename()
{
    const bool renaming = m_options.command == CliCommand::Rename;
    // Checked before the preview, so a script without --yes fails at once and not after all photos
    // have been read.
    if (renaming && !m_options.yes && ::isatty(STDIN_FILENO) != 1) {
        print_err_line(QCoreApplication::translate("Cli",
            "vellamorine-cli: not renaming without confirmation; pass --yes when standard "
            "input is not a terminal"));
        return 2;
    }
    int folders = 0;
    for (const QString &path : m_options.paths)
        folders += QFileInfo(path).isDir() ? 1 : 0;
    // A folder must stand alone: two folders are refused, and so is a folder next to a file.
    if (folders > 0 && m_options.paths.size() > 1) {
        print_err_line(QCoreApplication::translate("Cli", "vellamorine-cli: give one folder, or files"));
        write_err_raw(cli_usage());
        return 2;
    }

    const ConfigMap stored = load_app_config();
    const AppConfig config = cli_run_config(m_options, stored);
    const QStringList inputs = worker_inputs(config.format_filter);

    PreviewRequest preview_request { inputs, config };
    // Only a rename reuses the preview's plan; a preview alone lets it go once its rows are made.
    preview_request.keep_plan = renaming;
    PreviewResult preview;
    {
        JobThread job(std::move(preview_request));
        // With the session as context object, the lambda runs in the session's thread and not in
        // the worker. run_job() returns only after queued signals are delivered, so preview is
        // filled when the block ends.
        connect(
            &job, &JobThread::preview_finished, this, [&preview](const PreviewResult &r) { preview = r; });
        run_job(job);
    }
    const bool previewed = preview.end.success;
    const QString &preview_message = preview.end.outcome;

    // The output is written a row at a time after the run, never built whole first.
    const PreviewListing listing { preview.rows, preview.skipped, previewed ? &preview.summary : nullptr };
    const OutputSink to_stdout = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); };
    // Either side may know of the stop: the session from the signal, the job from how it ended.
    const bool stopped = m_stop_requested || preview.end.cancelled;
    if (!previewed && !stopped)
        report_failure(preview.end, preview_message);
    // Rows that keep their name are listed but not counted; a folder whose names are already right
    // gives 0.
    const qsizetype renames = std::count_if(preview.rows.begin(), preview.rows.end(),
        [](const PreviewRow &row) { return row.new_name != row.original; });
    // The end for a plain preview, and also for a rename whose preview failed or was stopped. The
    // rows gathered so far are still written, and the JSON carries no rename part.
    if (!renaming || !previewed || stopped) {
        if (m_options.json)
            write_preview_json(listing, previewed, preview_message, std::nullopt, to_stdout);
        else
            write_preview_text(listing, to_stdout);
        return exit_code_for(previewed, stopped);
    }

    // Text is listed now, for the user to judge before answering. JSON waits for the rename's
    // result, so that standard output holds one document and not two.
    if (!m_options.json)
        write_preview_text(listing, to_stdout);
    // The question goes to standard error, which is a separate stream; without the flush it could
    // appear before the listing it asks about.
    std::fflush(stdout);
    // An empty plan is a success: no question, no second job, exit code 0. With --json the
    // document still gets a rename part, with no log path and no actions.
    if (renames == 0) {
        print_err_line(QCoreApplication::translate("Cli", "Nothing to rename."));
        if (m_options.json) {
            const ActionList none;
            write_preview_json(listing, previewed, preview_message, RenameListing{QString(), none, false}, to_stdout);
        }
        return 0;
    }
    // The question repeats the warning of days whose names would not sort, which the preview's lines
    // above may have scrolled away.
    const QString overflow = index_overflow_text(preview.summary);
    if (!m_options.yes && !overflow.isEmpty())
        print_err_line(overflow);
    if (!m_options.yes
        && !confirm(QCoreApplication::translate("Cli", "%1. Rename them? [y/N] ")
                        .arg(plan_count_text(preview.summary)))) {
        print_err_line(QCoreApplication::translate("Cli", "Nothing renamed."));
        return 2;
    }

    RenameResult rename;
    {
        // The plan is moved out, leaving preview.plan empty, while the rows and the summary stay
        // for the output below. Inputs and config are the same as for the preview.
        JobThread job(RenameRequest { inputs, config, std::exchange(preview.plan, {}) });
        connect(&job, &JobThread::rename_finished, this, [&rename](const RenameResult &r) { rename = r; });
        run_job(job);
    }
    // The renames made and any rolled back, in order: the thumbnails follow while the outcome prints.
    if (!m_options.no_thumbnails)
        m_thumbnails.follow(rename.moves);
    const bool renamed = rename.end.success;
    const QString &rename_message = rename.end.outcome;
    const bool rename_stopped = m_stop_requested || rename.end.cancelled;
    // In text mode rename_outcome() prints the outcome below, so an empty text is passed to avoid
    // saying it twice. With --json that line is not printed, so the outcome itself is the fallback
    // reason.
    if (!renamed && !rename_stopped)
        report_failure(rename.end, m_options.json ? rename_message : QString());

    if (m_options.json) {
        write_preview_json(listing, renamed, rename_message,
            RenameListing { rename.undo_log_path, rename.actions, rename.rolled_back,
                rename.rolled_back_count, rename.left_renamed },
            to_stdout);
    } else {
        print_err_line(rename_outcome(rename));
        for (const QString &entry : std::as_const(rename.left_renamed))
            print_err_line(QCoreApplication::translate("Cli", "  Keeps its new name: %1").arg(entry));
        if (!rename.undo_log_path.isEmpty())
            print_err_line(QCoreApplication::translate("Cli", "Undo log: %1").arg(rename.undo_log_path));
    }
    // Left to the end, so the user sees the outcome before the thumbnails are waited on or
    // reported.
    finish_thumbnails();
    return exit_code_for(renamed, rename_stopped);
}

// Picks one of three sentences. A full rollback is tested first, then a partial one: with 5
// processed, 3 renamed back and 2 left, it says 5 files renamed, 3 renamed back, 2 keep their new
// names. Otherwise only the count is given.
QString CliSession::rename_outcome(const RenameResult &rename)
{
    const int renamed = rename.processed;
    const QString files = QCoreApplication::translate("Cli", "%n files renamed", nullptr, renamed);
    const QString outcome = outcome_text(rename.end.outcome);
    if (rename.rolled_back)
        return fill_placeholders(
            QCoreApplication::translate("Cli", "%1: %2, then all renamed back: no name changed."),
            { outcome, files });
    if (!rename.left_renamed.isEmpty())
        return fill_placeholders(
            QCoreApplication::translate("Cli", "%1: %2, %3 renamed back; %4 keep their new names."),
            { outcome, files, QString::number(rename.rolled_back_count),
                QString::number(rename.left_renamed.size()) });
    return fill_placeholders(QCoreApplication::translate("Cli", "%1: %2."), { outcome, files });
}

// Checks the log from the outside in before asking anything: found, a regular file, not held by a
// run, readable, something left to undo. Only then does it confirm and start the job.
int CliSession::run_undo()
{
    // Without --latest a path must be present, since first() on an empty list is not allowed.
    const QString path = m_options.latest ? find_latest_undo_log_path(QString::fromLatin1(UNDO_LOG_DIRNAME),
                                                                      QString::fromLatin1(UNDO_LOG_PREFIX))
                                          : QFileInfo(m_options.paths.first()).absoluteFilePath();
    if (path.isEmpty()) {
        print_err_line(QCoreApplication::translate("Cli", "No recovery log found."));
        return 1;
    }
    const QFileInfo log_info(path);
    if (!log_info.isFile()) {
        // A folder or a FIFO is no log; opening a FIFO would wait for a writer that never comes.
        print_err_line(log_info.exists() ? QCoreApplication::translate("Cli", "Not a regular file: %1")
                                               .arg(QDir::toNativeSeparators(path))
                                         : QCoreApplication::translate("Cli", "File not found."));
        return 1;
    }
    // A run still going on (or another undo of it) holds its log: undoing it now would race its
    // renames and write over its records. The undo asks again when it takes the log.
    if (const std::optional<UndoLogHolder> holder = undo_log_holder(path)) {
        const LogEvent busy = undo_log_busy_event(*holder);
        // Scripts get the holder's process id as data, and the terminal line is printed in
        // addition to the JSON. The exit code is 2 because nothing was tried.
        if (m_options.json)
            print_json(Json { { "success", false },
                { "message", utf8(fill_placeholders(QString::fromUtf8(busy.source), busy.values)) },
                { "undo_log", utf8(path) }, { "running", true }, { "pid", holder->pid } });
        print_err_line(busy.text());
        return 2;
    }
    qsizetype to_undo = 0;
    QString run;
    QString run_english; // for the JSON, the same in every language
    {
        // Read for the question only, without the steps: the undo reads the log again, and a huge
        // log is never held twice.
        const UndoLogContents contents = UndoLogManager::read_log_summary(path, true);
        if (!contents.readable) {
            print_err_line(
                QCoreApplication::translate("Cli", "Cannot read the log: %1").arg(contents.read_error));
            return 1;
        }
        run = describe_run(contents.started, contents.common_folder, contents.step_count);
        run_english = describe_run(contents.started, contents.common_folder, contents.step_count, false);
        // The JSON keeps the English text; the terminal shows it in the user's language.
        const auto nothing_left = [&](const char *why) {
            // The same literal serves twice: unchanged as the JSON message and as the lookup key
            // for the translation. A new reason therefore has to be marked with QT_TRANSLATE_NOOP
            // in the "Cli" context.
            if (m_options.json) {
                print_json(Json { { "success", true }, { "message", why }, { "undo_log", utf8(path) },
                    { "nothing_to_undo", true } });
            }
            print_err_line(QCoreApplication::translate("Cli", why));
            return 0;
        };
        const QString damaged = LogEvent { LogKind::Warning,
            QT_TRANSLATE_N_NOOP("Log",
                "⚠️ Damaged undo log: %n lines could not be read; the steps they held cannot be undone."),
            {}, int(contents.damaged_lines) }
                                    .text();
        // Must come before the nothing-left cases: with unreadable lines, a count of 0 does not
        // prove that all was undone, so this is a failure and not exit code 0.
        if (contents.remaining_count == 0 && contents.damaged_lines > 0) {
            print_err_line(damaged);
            return 1;
        }
        // The order matters, as the most specific reason comes first: a log that was rolled back
        // or undone may hold steps too, and would otherwise be reported as a run that renamed no
        // file.
        if (contents.remaining_count == 0) {
            // Nothing to do is no failure: scripts tell it from one by the exit code.
            if (contents.rolled_back)
                return nothing_left(
                    QT_TRANSLATE_NOOP("Cli", "This log indicates the rename was rolled back automatically."));
            if (contents.undo_ran)
                return nothing_left(
                    QT_TRANSLATE_NOOP("Cli", "Nothing to undo: this log was already undone."));
            if (contents.step_count > 0)
                return nothing_left(QT_TRANSLATE_NOOP("Cli", "Nothing to undo: this run renamed no file."));
            return nothing_left(QT_TRANSLATE_NOOP("Cli", "No recovery actions found in this log."));
        }
        if (contents.step_file_present == false) {
            print_err_line(QCoreApplication::translate(
                "Cli", "Nothing can be undone in %1: no file it renamed is under its new name.")
                               .arg(run));
            return 1;
        }
        to_undo = contents.remaining_count;
        // Steps remain, so the damage is only a warning here and the readable part can still be
        // undone.
        if (contents.damaged_lines > 0)
            print_err_line(damaged);
    }
    // Asked after the log checks, so a script without --yes still gets 0 when there is nothing to
    // undo, and 2 only when there is something to confirm.
    if (!m_options.yes) {
        if (::isatty(STDIN_FILENO) != 1) {
            print_err_line(QCoreApplication::translate("Cli",
                "vellamorine-cli: not recovering without confirmation; pass --yes when "
                "standard input is not a terminal"));
            return 2;
        }
        print_err_line(QCoreApplication::translate("Cli", "Undo %1.").arg(run));
        print_err_line(QCoreApplication::translate(
            "Cli", "Recover %n renames using the log file:", nullptr, int(to_undo)));
        print_err_line(QString());
        print_err_line(path);
        print_err_line(QString());
        if (!confirm(QCoreApplication::translate("Cli", "Continue? [y/N] "))) {
            print_err_line(QCoreApplication::translate("Cli", "Nothing recovered."));
            return 2;
        }
    }

    UndoResult undo;
    {
        // Only the path is handed over; the job takes its steps from the log itself, not from the
        // summary read above.
        JobThread job(UndoRequest { UndoInput(path) });
        connect(&job, &JobThread::undo_finished, this, [&undo](const UndoResult &r) { undo = r; });
        run_job(job);
    }
    if (!m_options.no_thumbnails)
        m_thumbnails.follow(undo.moves);
    const bool ok = undo.end.success;
    const QString &message = undo.end.outcome;
    const bool stopped = m_stop_requested || undo.end.cancelled;
    if (m_options.json) {
        // Starts as an explicit array, so an undo that left nothing behind gives [] and not null.
        Json left = Json::array();
        for (const QString &entry : std::as_const(undo.left))
            left.push_back(utf8(entry));
        const Json result { { "success", ok }, { "message", utf8(message) }, { "undo_log", utf8(path) },
            { "run", utf8(run_english) }, { "restored", undo.restored }, { "not_restored", left } };
        print_json(result);
    }
    // With --json standard error stays quiet about the outcome on success or after a stop; a real
    // failure is told there as well.
    if (!m_options.json || (!ok && !stopped)) {
        // Why it failed, when the log lines shown so far did not say it.
        if (!ok && !stopped)
            report_failure(undo.end, QString());
        print_err_line(
            fill_placeholders(QCoreApplication::translate("Cli", "%1: %2."), { outcome_text(message), run }));
    }
    finish_thumbnails();
    return exit_code_for(ok, stopped);
}

// Blocks its caller until the job has ended, yet keeps the event loop turning, so log lines,
// progress and stop signals are handled meanwhile. Signal handlers are swapped for just this time.
void CliSession::run_job(JobThread &job)
{
    // Reset for each job, otherwise the rename's bar would start from the preview's last numbers.
    m_percent = 0;
    m_done = 0;
    m_total = 0;
    connect(&job, &JobThread::log_event, this, &CliSession::on_log_event);
    connect(&job, &JobThread::progress_updated, this, [this](int value) {
        m_percent = value;
        draw_progress();
    });
    connect(&job, &JobThread::file_processed, this, [this](int done, int total) {
        m_done = done;
        m_total = total;
        draw_progress();
    });

    // Ctrl-C, SIGTERM and SIGHUP (the terminal or the SSH session went away) ask the job to stop;
    // it ends after the files in progress (a photo with its sidecars, a Live Photo's still and
    // video), its log complete. A line written to a terminal that went away must not end the
    // process between a step's record and its rename: SIGPIPE is ignored meanwhile.
    struct sigaction action {};
    action.sa_handler = forward_stop_signal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where the system allows it, so file work
    // in the job does not fail with EINTR because of Ctrl-C.
    action.sa_flags = SA_RESTART;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_int {}, old_term {}, old_hup {}, old_pipe {};
    // The earlier handlers are saved here and put back below; signal actions belong to the whole
    // process, not to this job.
    sigaction(SIGINT, &action, &old_int);
    sigaction(SIGTERM, &action, &old_term);
    sigaction(SIGHUP, &action, &old_hup);
    sigaction(SIGPIPE, &ignore, &old_pipe);

    // Set before the start, so a signal during the job finds it. A stop already asked for is
    // passed on at once, because on_stop_signal() had no job to tell at that time.
    m_current = &job;
    if (m_stop_requested)
        job.request_stop();
    QEventLoop loop;
    // Connected before start(), so even a job that ends at once cannot finish unnoticed and leave
    // the loop running forever.
    connect(&job, &QThread::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    // finished is emitted shortly before the thread has really ended; wait() covers that gap, so
    // the job can be destroyed by the caller.
    job.wait();
    // Delivers signals still queued from the worker, the result among them. Without it the caller
    // could read an empty result.
    QCoreApplication::processEvents();
    m_current = nullptr;

    // From here on the earlier behaviour is back. With the default actions, Ctrl-C at a confirm()
    // question ends the program directly, which is harmless as no job is running.
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    sigaction(SIGPIPE, &old_pipe, nullptr);
    clear_progress();
    // In verbose mode the digest is never fed, as each event was shown in full, so there is no
    // count to give.
    if (!m_options.verbose) {
        const QString count = m_exiftool_digest.take_count_line();
        if (!count.isEmpty())
            print_err_line(count);
    }
}

void CliSession::on_log_event(const LogEvent &event)
{
    QStringList shown;
    // The digest is asked first. An event it takes is shown only through the new lines it yields,
    // possibly none, and does not fall through to the test of its kind.
    if (!m_options.verbose && m_exiftool_digest.take(event))
        shown = m_exiftool_digest.take_new_lines();
    else if (m_options.verbose || shown_in_short_log(event.kind))
        shown = event.lines(); // each escaped on its own: a tool's messages keep their line breaks
    if (shown.isEmpty())
        return;
    // The bar has no line break, so it is wiped first, or the text would be written over it; it is
    // drawn again below the new lines.
    clear_progress();
    for (const QString &text : std::as_const(shown)) {
        // Remembered in exactly the form report_failure() looks up, so an error already seen in
        // the log is not repeated at the end.
        m_printed_lines.insert(text);
        print_err_line(text);
    }
    draw_progress();
}

// Prints the reasons for a failure that the user has not seen yet, each once. It may print
// nothing, when the log lines already told everything.
void CliSession::report_failure(const JobEnd &end, const QString &outcome)
{
    QStringList reasons;
    for (const QString &message : end.errors) {
        if (!message.isEmpty() && !m_printed_lines.contains(message) && !reasons.contains(message))
            reasons.append(message);
    }
    // The outcome stands in only when the job gave no errors at all. If there were errors but all
    // had been printed, repeating a general outcome would add nothing.
    if (reasons.isEmpty() && end.errors.isEmpty() && !outcome.isEmpty())
        reasons.append(outcome);
    for (const QString &reason : std::as_const(reasons)) {
        m_printed_lines.insert(reason);
        print_err_line(reason);
    }
}

void CliSession::draw_progress()
{
    if (!m_progress_on_terminal)
        return;
    constexpr int kWidth = 30;
    // Clamped so neither repeat count goes negative: 50 percent gives 15 of 30 marks, 99 gives 29
    // by integer division, and only 100 fills the bar.
    const int filled = std::clamp(m_percent, 0, 100) * kWidth / 100;
    // The carriage return puts each drawing over the last one, and the number is padded to three
    // places so the text after it does not shift.
    QString bar = QStringLiteral("\r[%1%2] %3%")
                      .arg(QString(filled, u'#'), QString(kWidth - filled, u'-'))
                      .arg(m_percent, 3);
    // The total is 0 until the job reports its first file, and the count is left out till then.
    if (m_total > 0)
        bar += QCoreApplication::translate("Cli", "  %1/%2 files").arg(m_done).arg(m_total);
    // The escape sequence erases to the end of the line, so a shorter bar leaves no tail. It must
    // go out raw, since terminal_line() would escape it.
    write_err_raw(bar + QStringLiteral("\x1b[K"));
    m_progress_drawn = true;
}

void CliSession::clear_progress()
{
    // As the flag is set only after drawing on a terminal, no control sequences end up in a
    // redirected error stream.
    if (!m_progress_drawn)
        return;
    write_err_raw(QStringLiteral("\r\x1b[K"));
    m_progress_drawn = false;
}

// Runs in the session's thread, called by the notifier and not by the signal itself.
void CliSession::on_stop_signal()
{
    char buffer[16];
    // Empties the pipe, since the notifier fires again as long as bytes are waiting. Several
    // signals may be handled in one call.
    while (::read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    // The message appears for the first signal only, while the request is passed to the current
    // job each time.
    if (!m_stop_requested) {
        clear_progress();
        print_err_line(QCoreApplication::translate("Cli", "Stopping after the files in progress..."));
    }
    m_stop_requested = true;
    if (m_current)
        m_current->request_stop();
}

// Anything but y or yes counts as no, including an empty line and the end of input. Case and
// surrounding spaces do not matter, so " YES " is accepted.
bool CliSession::confirm(const QString &question)
{
    clear_progress();
    print_err_prompt(question);
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    const QString text = QString::fromStdString(answer).trimmed().toLower();
    return text == QLatin1String("y") || text == QLatin1String("yes");
}
