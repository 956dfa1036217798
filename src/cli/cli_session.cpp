#include "cli_session.h"

#include "records/app_meta.h"
#include "records/app_config.h"
#include "config/app_config_io.h"
#include "selection/file_list_scanner.h"
#include "engine/log_summary.h"
#include "engine/recovery_logs.h"
#include "engine/rename_worker.h"
#include "naming/rules.h"
#include "engine/undo_log.h"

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

const QString kUnchanged = QStringLiteral("Unchanged (already compliant)");
const QString kMissingCaptureTime = QStringLiteral("missing capture time");
const QString kInvalidName = QStringLiteral("name is not valid UTF-8");
const QString kSidecarMark = QStringLiteral("  (sidecar)");
int g_signal_pipe[2] = {-1, -1};

extern "C" void forward_stop_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
}

void print_out(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

void print_err(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

int exit_code_for(bool ok, bool stopped)
{
    return stopped ? 3 : (ok ? 0 : 1);
}

// The settings file first, then the command line for this run only.
AppConfig run_config(const CliOptions &options, const ConfigMap &stored)
{
    const StartupSettings saved = read_startup_settings(stored);
    AppConfig config;
    config.daily_index_digits = options.daily_index_digits.value_or(saved.daily_index_digits);
    config.naming_template_id = options.template_id.value_or(saved.naming_template_id);
    config.tz_offset_minutes = options.tz_offset_minutes.value_or(saved.tz_offset_minutes);
    return config;
}

QString stored_format_filter(const ConfigMap &stored)
{
    static const QStringList filters = {QStringLiteral("all"), QStringLiteral("photo"), QStringLiteral("video")};
    const auto it = stored.find("format_filter_index");
    if (it == stored.end())
        return filters.first();
    const std::optional<long long> index = config_value_to_int(*it);
    return filters.at(int(std::clamp<long long>(index.value_or(0), 0, 2)));
}

} // namespace

CliSession::CliSession(CliOptions options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    m_progress_on_terminal = ::isatty(STDERR_FILENO) == 1;
    if (::pipe(g_signal_pipe) == 0) {
        ::fcntl(g_signal_pipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl(g_signal_pipe[1], F_SETFL, O_NONBLOCK);
        m_signal_notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, this);
        connect(m_signal_notifier, &QSocketNotifier::activated, this, &CliSession::on_stop_signal);
    }
}

CliSession::~CliSession()
{
    for (int &fd : g_signal_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

int CliSession::run()
{
    switch (m_options.command) {
    case CliCommand::Help:
        print_out(cli_usage());
        return 0;
    case CliCommand::Version:
        print_out(QStringLiteral("vellamorine-cli %1\n").arg(QLatin1String(APP_VERSION)));
        return 0;
    case CliCommand::Formats:
        return run_formats();
    case CliCommand::Undo:
        return run_undo();
    case CliCommand::Preview:
    case CliCommand::Rename:
        return run_preview_or_rename();
    }
    return 2;
}

int CliSession::run_formats()
{
    const auto sorted = [](const QSet<QString> &set) {
        QStringList list(set.begin(), set.end());
        list.sort();
        return list.join(u' ');
    };
    print_out(QStringLiteral("Photos: %1\nVideos: %2\nSidecars (renamed with their media): %3\n")
                  .arg(sorted(get_photo_extensions()), sorted(get_video_extensions()),
                       sorted(get_sidecar_extensions())));
    return 0;
}

QStringList CliSession::worker_inputs(const QString &format_filter) const
{
    // One existing folder goes to the worker unchanged; files are filtered by format first.
    QStringList absolute;
    for (const QString &path : m_options.paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    if (absolute.size() == 1 && QFileInfo(absolute.first()).isDir())
        return absolute;
    return filter_files_by_format(absolute, format_filter);
}

int CliSession::run_preview_or_rename()
{
    const bool renaming = m_options.command == CliCommand::Rename;
    if (renaming && !m_options.yes && ::isatty(STDIN_FILENO) != 1) {
        print_err(QStringLiteral("vellamorine-cli: not renaming without confirmation; pass --yes when standard "
                                 "input is not a terminal\n"));
        return 2;
    }
    int folders = 0;
    for (const QString &path : m_options.paths)
        folders += QFileInfo(path).isDir() ? 1 : 0;
    if (folders > 0 && m_options.paths.size() > 1) {
        print_err(QStringLiteral("vellamorine-cli: give one folder, or files\n") + cli_usage());
        return 2;
    }

    const ConfigMap stored = load_app_config();
    const QString filter = m_options.format_filter.value_or(stored_format_filter(stored));
    const AppConfig config = run_config(m_options, stored);
    const QStringList inputs = worker_inputs(filter);

    RenameWorker preview(inputs, true, std::nullopt, filter, config);
    PreviewRows rows;
    QString preview_message;
    connect(&preview, &RenameWorker::preview_ready, this, [&rows](const PreviewRows &r) { rows = r; });
    connect(&preview, &RenameWorker::finished, this,
            [&preview_message](bool, const QString &message) { preview_message = message; });
    const bool previewed = run_worker(preview);

    Json result;
    result["success"] = previewed;
    result["message"] = utf8(preview_message);
    Json json_rows = Json::array();
    QStringList human;
    QString current_folder;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString folder = i < preview.preview_records.size()
            ? ren_media_parent_path(preview.preview_records.at(i)->File)
            : QString();
        const PreviewRow &row = rows.at(i);
        Json json_row{{"folder", utf8(folder)}, {"original", utf8(row.original)}, {"new", utf8(row.new_name)}};
        if (!row.sidecar_of.isEmpty()) {
            json_row["sidecar"] = true;
            json_row["media"] = utf8(row.sidecar_of);
        }
        json_rows.push_back(std::move(json_row));
        if (folder != current_folder || i == 0) {
            if (!human.isEmpty())
                human.append(QString());
            human.append(folder + QLatin1Char(':'));
            current_folder = folder;
        }
        QString line = QStringLiteral("  %1  ->  %2")
                           .arg(row.original, row.new_name == row.original ? kUnchanged : row.new_name);
        if (!row.sidecar_of.isEmpty())
            line += kSidecarMark;
        human.append(line);
    }
    result["rows"] = json_rows;
    Json skipped = Json::array();
    const auto list_skipped = [&](const QStringList &paths, const QString &reason) {
        for (const QString &path : paths)
            skipped.push_back(Json{{"path", utf8(path)}, {"reason", utf8(reason)}});
        if (paths.isEmpty())
            return;
        if (!human.isEmpty())
            human.append(QString());
        human.append(QStringLiteral("Skipped (%1):").arg(reason));
        for (const QString &path : paths)
            human.append(QStringLiteral("  ") + path);
    };
    list_skipped(preview.skipped_missing_capture_time_paths, kMissingCaptureTime);
    list_skipped(preview.skipped_invalid_name_paths, kInvalidName);
    result["skipped"] = skipped;

    const bool stopped = m_stop_requested || preview.cancelled;
    if (!previewed && !stopped)
        report_failure(preview, preview_message);
    const qsizetype renames = std::count_if(rows.begin(), rows.end(),
                                            [](const PreviewRow &row) { return row.new_name != row.original; });
    if (!renaming || !previewed || stopped) {
        if (m_options.json)
            print_out(QString::fromStdString(result.dump(2, ' ', false, Json::error_handler_t::replace)) + u'\n');
        else if (!human.isEmpty())
            print_out(human.join(u'\n') + u'\n');
        return exit_code_for(previewed, stopped);
    }

    if (!m_options.json && !human.isEmpty())
        print_out(human.join(u'\n') + u'\n');
    std::fflush(stdout);
    if (renames == 0) {
        print_err(QStringLiteral("Nothing to rename.\n"));
        if (m_options.json) {
            result["undo_log"] = "";
            result["actions"] = Json::array();
            result["rolled_back"] = false;
            print_out(QString::fromStdString(result.dump(2, ' ', false, Json::error_handler_t::replace)) + u'\n');
        }
        return 0;
    }
    if (!m_options.yes && !confirm(QStringLiteral("Rename %1 files? [y/N] ").arg(renames))) {
        print_err(QStringLiteral("Nothing renamed.\n"));
        return 2;
    }

    RenameWorker rename(inputs, false, std::nullopt, filter, config);
    rename.preview_plan_cache = preview.preview_plan_cache;
    QString rename_message;
    connect(&rename, &RenameWorker::finished, this,
            [&rename_message](bool, const QString &message) { rename_message = message; });
    const bool renamed = run_worker(rename);
    const bool rename_stopped = m_stop_requested || rename.cancelled;
    if (!renamed && !rename_stopped)
        report_failure(rename, m_options.json ? rename_message : QString());

    if (m_options.json) {
        result["success"] = renamed;
        result["message"] = utf8(rename_message);
        result["undo_log"] = utf8(rename.undo_log_path);
        Json actions = Json::array();
        for (const ActionPair &action : std::as_const(rename.rename_actions))
            actions.push_back(Json::array({utf8(action.first), utf8(action.second)}));
        result["actions"] = actions;
        result["rolled_back"] = rename.rolled_back;
        print_out(QString::fromStdString(result.dump(2, ' ', false, Json::error_handler_t::replace)) + u'\n');
    } else {
        print_err(QStringLiteral("%1: %2 files renamed.\n").arg(rename_message).arg(rename.processed_count));
        if (!rename.undo_log_path.isEmpty())
            print_err(QStringLiteral("Undo log: %1\n").arg(rename.undo_log_path));
    }
    return exit_code_for(renamed, rename_stopped);
}

int CliSession::run_undo()
{
    QString path = m_options.latest ? find_latest_undo_log_path(QString::fromLatin1(UNDO_LOG_DIRNAME),
                                                                QString::fromLatin1(UNDO_LOG_PREFIX))
                                    : QFileInfo(m_options.paths.first()).absoluteFilePath();
    if (path.isEmpty()) {
        print_err(QStringLiteral("No recovery log found.\n"));
        return 1;
    }
    if (!QFileInfo(path).isFile()) {
        print_err(QStringLiteral("File not found.\n"));
        return 1;
    }
    const UndoLogContents contents = UndoLogManager::read_log(path);
    if (contents.rolled_back) {
        print_err(QStringLiteral("This log indicates the rename was rolled back automatically.\n"));
        return 1;
    }
    if (contents.actions.isEmpty()) {
        print_err(QStringLiteral("No recovery actions found in this log.\n"));
        return 1;
    }
    if (!m_options.yes) {
        if (::isatty(STDIN_FILENO) != 1) {
            print_err(QStringLiteral("vellamorine-cli: not recovering without confirmation; pass --yes when "
                                     "standard input is not a terminal\n"));
            return 2;
        }
        if (!confirm(QStringLiteral("Recover %1 renames using the log file:\n\n%2\n\nContinue? [y/N] ")
                         .arg(contents.actions.size())
                         .arg(path))) {
            print_err(QStringLiteral("Nothing recovered.\n"));
            return 2;
        }
    }

    RenameWorker undo({}, false, RenameWorker::undo_input_from_pairs(contents.actions));
    QString message;
    connect(&undo, &RenameWorker::finished, this, [&message](bool, const QString &m) { message = m; });
    const bool ok = run_worker(undo);
    const bool stopped = m_stop_requested || undo.cancelled;
    if (m_options.json) {
        const Json result{{"success", ok}, {"message", utf8(message)}, {"undo_log", utf8(path)}};
        print_out(QString::fromStdString(result.dump(2, ' ', false, Json::error_handler_t::replace)) + u'\n');
    }
    if (!m_options.json || (!ok && !stopped))
        print_err(message + u'\n');
    return exit_code_for(ok, stopped);
}

bool CliSession::run_worker(RenameWorker &worker)
{
    bool ok = false;
    m_percent = 0;
    m_done = 0;
    m_total = 0;
    connect(&worker, &RenameWorker::log_message, this, &CliSession::on_log_line);
    connect(&worker, &RenameWorker::progress_updated, this, [this](int value) {
        m_percent = value;
        draw_progress();
    });
    connect(&worker, &RenameWorker::file_processed, this, [this](int done, int total) {
        m_done = done;
        m_total = total;
        draw_progress();
    });
    connect(&worker, &RenameWorker::finished, this, [&ok](bool success, const QString &) { ok = success; });

    // Ctrl-C and SIGTERM ask the worker to stop; it ends after the step it is on, its log complete.
    struct sigaction action {};
    action.sa_handler = forward_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction old_int {}, old_term {};
    sigaction(SIGINT, &action, &old_int);
    sigaction(SIGTERM, &action, &old_term);

    m_current = &worker;
    if (m_stop_requested)
        worker.request_stop();
    QEventLoop loop;
    connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker.start();
    loop.exec();
    worker.wait();
    QCoreApplication::processEvents();
    m_current = nullptr;

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    clear_progress();
    if (!m_options.verbose) {
        const QString count = m_exiftool_digest.take_count_line();
        if (!count.isEmpty())
            print_err(count + u'\n');
    }
    return ok;
}

void CliSession::on_log_line(const QString &line)
{
    QStringList shown;
    if (!m_options.verbose && m_exiftool_digest.take(line))
        shown = m_exiftool_digest.take_new_lines();
    else if (m_options.verbose || is_summary_log_line(line))
        shown = {line};
    if (shown.isEmpty())
        return;
    clear_progress();
    for (const QString &text : std::as_const(shown)) {
        m_printed_lines.insert(text);
        print_err(text + u'\n');
    }
    draw_progress();
}

void CliSession::report_failure(const RenameWorker &worker, const QString &outcome)
{
    QStringList reasons;
    for (const QString &message : worker.error_messages) {
        if (!message.isEmpty() && !m_printed_lines.contains(message) && !reasons.contains(message))
            reasons.append(message);
    }
    if (reasons.isEmpty() && worker.error_messages.isEmpty() && !outcome.isEmpty())
        reasons.append(outcome);
    for (const QString &reason : std::as_const(reasons)) {
        m_printed_lines.insert(reason);
        print_err(reason + u'\n');
    }
}

void CliSession::draw_progress()
{
    if (!m_progress_on_terminal)
        return;
    constexpr int kWidth = 30;
    const int filled = std::clamp(m_percent, 0, 100) * kWidth / 100;
    QString bar = QStringLiteral("\r[%1%2] %3%")
                      .arg(QString(filled, u'#'), QString(kWidth - filled, u'-'))
                      .arg(m_percent, 3);
    if (m_total > 0)
        bar += QStringLiteral("  %1/%2 files").arg(m_done).arg(m_total);
    print_err(bar + QStringLiteral("\x1b[K"));
    m_progress_drawn = true;
}

void CliSession::clear_progress()
{
    if (!m_progress_drawn)
        return;
    print_err(QStringLiteral("\r\x1b[K"));
    m_progress_drawn = false;
}

void CliSession::on_stop_signal()
{
    char buffer[16];
    while (::read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    if (!m_stop_requested) {
        clear_progress();
        print_err(QStringLiteral("Stopping after the current step...\n"));
    }
    m_stop_requested = true;
    if (m_current)
        m_current->request_stop();
}

bool CliSession::confirm(const QString &question)
{
    clear_progress();
    print_err(question);
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    const QString text = QString::fromStdString(answer).trimmed().toLower();
    return text == QLatin1String("y") || text == QLatin1String("yes");
}
