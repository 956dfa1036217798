#include "metadata/exiftool_client.h"

#include "metadata/exiftool_batch_support.h"
#include "metadata/exiftool_session.h"
#include "naming/rules.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kPollMs = 200;
constexpr int kTerminateGraceMs = 1000;
// After a kill, how long to wait for the system to reap the child before giving up on it.
constexpr int kReapMs = 5000;

QString join_path(const QString &folder, const QString &name, OsPlatform platform)
{
    QString path = QDir::cleanPath(folder + u'/' + name);
    if (platform == OsPlatform::Windows)
        path.replace(u'/', u'\\');
    return path;
}

// The exit code of a finished child; a child ended by a signal reports none of its own, which must
// not read as success.
int finished_exit_code(const QProcess &process)
{
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void kill_and_reap(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(kReapMs);
}

// "-ver" run of the availability check: the time-out alone, no cancellation.
std::optional<QString> try_version(const QString &candidate, int timeout_seconds)
{
    QProcess process;
    exiftool_detail::prepare_child(process);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    const QDeadlineTimer deadline(qint64(timeout_seconds) * 1000);
    process.start(candidate, { QStringLiteral("-ver") }, QIODevice::ReadOnly);
    if (!process.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime()))))
        return std::nullopt;
    if (!process.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())))) {
        kill_and_reap(process);
        return std::nullopt;
    }
    if (finished_exit_code(process) != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QStringList split_lines(const QString &text)
{
    static const QRegularExpression line_break(
        QStringLiteral("\\r\\n|[\\n\\r\\v\\f\\x{1c}\\x{1d}\\x{1e}\\x{85}\\x{2028}\\x{2029}]"));
    return text.split(line_break);
}

} // namespace

QString exiftool_explicit_setting()
{
    const QString primary = qEnvironmentVariable("RENAME_MEDIA_EXIFTOOL_PATH");
    if (!primary.isEmpty())
        return primary;
    return qEnvironmentVariable("EXIFTOOL_PATH");
}

QStringList exiftool_base_folders(OsPlatform platform)
{
    // A one-file build that unpacks itself does not exist for this program, so that base is absent.
    QString executable;
    if (QCoreApplication::instance())
        executable = QCoreApplication::applicationFilePath();
    else if (QFileInfo(QStringLiteral("/proc/self/exe")).exists())
        executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (executable.isEmpty())
        return {};

    const QFileInfo info(executable);
    const QString resolved = info.canonicalFilePath();
    const QString exe_folder
        = QFileInfo(resolved.isEmpty() ? info.absoluteFilePath() : resolved).absolutePath();

    // The portable build carries ExifTool beside the program (or in the bundle's resources on
    // macOS). No folder above the program is searched: under a shared folder such as /tmp, any
    // user could plant an "exiftool" there.
    QStringList folders { exe_folder };
    if (platform == OsPlatform::MacOS)
        folders.append(QDir::cleanPath(exe_folder + QStringLiteral("/../Resources")));
    return folders;
}

std::optional<QString> exiftool_unsafe_reason(const QString &path)
{
#if defined(Q_OS_UNIX)
    const QFileInfo info(path);
    const uid_t user = ::geteuid();
    // The file and every folder on its way, as named and as resolved: another user who may write
    // to any of them could put a program of their own in its place.
    QStringList checked;
    const auto add_chain = [&checked](const QString &file) {
        if (file.isEmpty())
            return;
        QString current = QDir::cleanPath(file);
        for (;;) {
            if (!checked.contains(current))
                checked.append(current);
            const QString parent = QFileInfo(current).absolutePath();
            if (parent == current || current == QLatin1String("/"))
                break;
            current = parent;
        }
    };
    add_chain(info.absoluteFilePath());
    add_chain(info.canonicalFilePath());
    for (const QString &entry : std::as_const(checked)) {
        struct stat status {
        };
        if (::stat(QFile::encodeName(entry).constData(), &status) != 0)
            continue;
        if (status.st_uid != user && status.st_uid != 0)
            return QCoreApplication::translate("Log", "%1 belongs to another user")
                .arg(QDir::toNativeSeparators(entry));
        // A folder with the sticky bit (such as /tmp) lets others add entries, never replace ours.
        const bool sticky_folder = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX);
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !sticky_folder)
            return QCoreApplication::translate("Log", "other users may change %1")
                .arg(QDir::toNativeSeparators(entry));
    }
#else
    Q_UNUSED(path);
#endif
    return std::nullopt;
}

QStringList exiftool_path_candidates(const QString &name, OsPlatform platform)
{
    QStringList found;
    const QChar separator = platform == OsPlatform::Windows ? u';' : u':';
    for (const QString &folder : qEnvironmentVariable("PATH").split(separator, Qt::SkipEmptyParts)) {
        // A relative entry names a folder that depends on where the program was started.
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QString candidate = join_path(folder, name, platform);
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable() && !found.contains(candidate))
            found.append(candidate);
    }
    return found;
}

ExifToolCandidates::ExifToolCandidates(
    const QString &explicit_setting, const QStringList &base_folders, OsPlatform platform)
    : m_base_folders(base_folders)
    , m_platform(platform)
{
    // Explicit candidates are not remembered, so the same paths may come again from a base folder.
    if (!explicit_setting.isEmpty()) {
        if (QFileInfo(explicit_setting).isDir()) {
            for (const QString &name : EXIFTOOL_EXECUTABLE_NAMES)
                m_pending.append(join_path(explicit_setting, name, platform));
        } else {
            m_pending.append(explicit_setting);
        }
    }
}

std::optional<QString> ExifToolCandidates::next()
{
    while (m_pending.isEmpty() && m_next_base < m_base_folders.size()) {
        const QString base = m_base_folders.at(m_next_base++);
        for (const QString &folder : { base, join_path(base, QStringLiteral("exiftool"), m_platform) }) {
            for (const QString &name : EXIFTOOL_EXECUTABLE_NAMES) {
                const QString candidate = join_path(folder, name, m_platform);
                const QString key = naming::norm_path(candidate, m_platform);
                if (m_seen.contains(key))
                    continue;
                m_seen.insert(key);
                m_pending.append(candidate);
            }
        }
    }
    if (!m_pending.isEmpty())
        return m_pending.takeFirst();
    if (!m_bare_name_given) {
        m_bare_name_given = true;
        return QStringLiteral("exiftool");
    }
    return std::nullopt;
}

ExifToolCandidates iter_exiftool_candidates()
{
    return ExifToolCandidates(exiftool_explicit_setting(), exiftool_base_folders());
}

std::optional<QRegularExpressionMatch> re_match(
    const QRegularExpression &pattern, const std::optional<QString> &text)
{
    const QRegularExpressionMatch match = pattern.match(text.value_or(QString()), 0,
        QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch())
        return std::nullopt;
    return match;
}

int exiftool_check_timeout_seconds(int candidate_index, bool has_explicit_setting)
{
    // A configured path may sit on a slow network share or start a cold Perl; give it more time.
    return has_explicit_setting && candidate_index >= 0 && candidate_index <= 5 ? 15 : 5;
}

QString exiftool_not_found_message(OsPlatform platform)
{
    QStringList lines { QCoreApplication::translate("Log", "Error: ExifTool was not found."),
        QCoreApplication::translate("Log", "How to fix:") };
    switch (platform) {
    case OsPlatform::Windows:
        lines << QCoreApplication::translate("Log",
            "1) Windows ZIP build: put exiftool\\exiftool.exe AND exiftool\\exiftool_files\\ "
            "next to Vellamorine.exe.")
              << QCoreApplication::translate(
                     "Log", "2) Or use Help > ExifTool Setup to configure environment (Windows).");
        break;
    case OsPlatform::MacOS:
        lines << QCoreApplication::translate(
            "Log", "1) Install ExifTool system-wide (e.g. Homebrew: brew install exiftool).")
              << QCoreApplication::translate("Log",
                     "2) Or in a bundled .app build, place exiftool at "
                     "Vellamorine.app/Contents/Resources/exiftool/exiftool.")
              << QCoreApplication::translate("Log",
                     "3) Or use Help > ExifTool Setup to open the bundled ExifTool installer (.pkg) "
                     "if available.");
        break;
    case OsPlatform::Other:
        lines << QCoreApplication::translate(
            "Log", "1) Install ExifTool via your package manager (e.g. apt/yum/pacman).")
              << QCoreApplication::translate(
                     "Log", "2) Or place exiftool next to the app executable (in an exiftool/ folder).")
              << QCoreApplication::translate("Log", "3) Or use Help > ExifTool Setup for guidance.");
        break;
    }
    lines << QCoreApplication::translate("Log",
        "You can also set EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH to the ExifTool "
        "executable path.");
    return lines.join(u'\n');
}

ExifToolClient::ExifToolClient() = default;

ExifToolClient::~ExifToolClient()
{
    end_session();
}

void ExifToolClient::begin_session()
{
    m_keep_running = true;
}

void ExifToolClient::end_session()
{
    m_keep_running = false;
    m_session.reset();
}

ExifToolSession *ExifToolClient::ready_session(int processes, const ExifToolEventCallback &on_event,
    const ExifToolCancelCallback &cancel, bool &cancelled)
{
    cancelled = false;
    if (!m_keep_running)
        return nullptr;
    if (!m_session)
        m_session = std::make_unique<ExifToolSession>(exiftool_command(), exiftool_version, limits.memory_mb);
    if (!m_session->prepare(processes, on_event, cancel)) {
        cancelled = true;
        return nullptr;
    }
    return m_session->persistent() ? m_session.get() : nullptr;
}

bool ExifToolClient::check_available()
{
    const bool has_explicit = !exiftool_explicit_setting().trimmed().isEmpty();
    ExifToolCandidates candidates = iter_exiftool_candidates();
    refused_candidates.clear();
    int index = 0;
    while (const std::optional<QString> candidate = candidates.next()) {
        // The bare name stands for the search of PATH, done here so each program found there is
        // checked before it is run.
        const QStringList tries
            = *candidate == QLatin1String("exiftool") && !QFileInfo(*candidate).isAbsolute()
            ? exiftool_path_candidates(*candidate)
            : QStringList { *candidate };
        for (const QString &path : tries) {
            if (!QFileInfo::exists(path))
                continue;
            if (const std::optional<QString> reason = exiftool_unsafe_reason(path)) {
                const bool told = std::any_of(refused_candidates.cbegin(), refused_candidates.cend(),
                    [&path](const RefusedCandidate &refused) { return refused.path == path; });
                if (!told)
                    refused_candidates.append({ path, *reason });
                continue;
            }
            const int timeout = exiftool_check_timeout_seconds(index++, has_explicit);
            if (const std::optional<QString> version = try_version(path, timeout)) {
                exiftool_path = path;
                exiftool_version = *version;
                return true;
            }
        }
    }
    exiftool_path.clear();
    exiftool_version.clear();
    return false;
}

QString ExifToolClient::exiftool_command() const
{
    return exiftool_path.isEmpty() ? QStringLiteral("exiftool") : exiftool_path;
}

ExifToolRunOutcome ExifToolClient::_run_exiftool_capture(const QStringList &cmd, int timeout_seconds,
    const ExifToolCancelCallback &cancel, const ExifToolLimits &limits) const
{
    ExifToolRunOutcome outcome;
    if (cmd.isEmpty()) {
        outcome.start_error = QStringLiteral("no command given");
        return outcome;
    }

    QProcess process;
    exiftool_detail::prepare_child(process, limits.memory_mb);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(cmd.first(), cmd.mid(1), QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        outcome.start_error = process.errorString();
        return outcome;
    }

    // The error stream as it comes: its progress lines tell which file ExifTool is on, and since when.
    const bool watch_files
        = limits.file_seconds > 0 && cmd.contains(exiftool_detail::EXIFTOOL_PROGRESS_OPTION);
    QByteArray stderr_bytes;
    int files_begun = 0;
    QElapsedTimer file_clock;
    file_clock.start();
    const auto finish = [&](ExifToolRunOutcome &result) {
        result.stdout_bytes = process.readAllStandardOutput();
        result.stderr_bytes = stderr_bytes + process.readAllStandardError();
        result.files_started = exiftool_detail::take_progress_lines(result.stderr_bytes);
    };

    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (cancel && cancel()) {
            process.terminate();
            if (!process.waitForFinished(kTerminateGraceMs))
                kill_and_reap(process);
            outcome.cancelled = true;
            return outcome;
        }
        if (watch_files) {
            stderr_bytes += process.readAllStandardError();
            if (const int begun = exiftool_detail::count_progress_lines(stderr_bytes); begun != files_begun) {
                files_begun = begun;
                file_clock.restart();
            }
        }
        const bool file_overran = watch_files && file_clock.elapsed() >= qint64(limits.file_seconds) * 1000;
        if (file_overran || (timeout_seconds > 0 && clock.elapsed() >= qint64(timeout_seconds) * 1000)) {
            kill_and_reap(process);
            // Only which file it was on counts; what a killed child wrote is not its answer.
            finish(outcome);
            outcome.stdout_bytes.clear();
            outcome.stderr_bytes.clear();
            outcome.timed_out = true;
            return outcome;
        }
        // Waiting also drains both pipes into the process buffers, so the child never blocks on them.
        if (process.waitForFinished(kPollMs) || process.state() == QProcess::NotRunning) {
            outcome.exit_code = finished_exit_code(process);
            finish(outcome);
            return outcome;
        }
    }
}

QString ExifToolClient::decode_exiftool_bytes(const QByteArray &data)
{
    if (data.isEmpty())
        return QString();
    // Keep a leading byte-order mark: the CSV reader knows the header name that carries it.
    QStringDecoder utf8(
        QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    const qsizetype utf8_bad = text.count(QChar::ReplacementCharacter);
    if (utf8_bad > 0) {
        // ExifTool on a Chinese Windows system may write paths in the local code page.
        QStringDecoder gbk("GBK", QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
        if (gbk.isValid()) {
            // Qt's ICU decoder keeps a cut-off last character pending instead of replacing it; a
            // closing line feed flushes it, and the trim below drops the line feed again.
            const QString gbk_text = gbk(data + '\n');
            if (gbk_text.count(QChar::ReplacementCharacter) < utf8_bad)
                text = gbk_text;
        }
    }
    return text.trimmed();
}

bool ExifToolClient::is_stderr_summary(const QString &text)
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const char *pattern : { "^\\d+\\s+.+\\s+files?\\s+read$", "^\\d+\\s+files?\\s+updated$",
                 "^\\d+\\s+files?\\s+unchanged$", "^\\d+\\s+files?\\s+created$", "^\\d+\\s+files?\\s+copied$",
                 "^\\d+\\s+output\\s+files?\\s+created$" })
            list.append(QRegularExpression(
                QString::fromLatin1(pattern), QRegularExpression::UseUnicodePropertiesOption));
        return list;
    }();

    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString lower = trimmed.toLower();
    if (lower.contains(QLatin1String("error")) || lower.contains(QLatin1String("warning")))
        return false;
    for (const QString &raw_line : split_lines(lower)) {
        QString line = raw_line.trimmed();
        if (line.isEmpty())
            continue;
        while (line.endsWith(u'.'))
            line.chop(1);
        bool matched = false;
        for (const QRegularExpression &pattern : patterns) {
            if (re_match(pattern, line)) {
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    return true;
}

QString ExifToolClient::_normalize_exiftool_error_text(const QString &text, const QStringList &files)
{
    Q_UNUSED(files);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    static const QString prefix = QStringLiteral("error: file is empty -");
    QStringList lines;
    for (const QString &raw_line : split_lines(trimmed)) {
        const QString line = raw_line.trimmed();
        if (line.isEmpty())
            continue;
        const QString lower = line.toLower();
        // A line trimmed of its blanks may end right at the dash when the path part is empty.
        if (lower.startsWith(prefix + u' ') || lower == prefix) {
            const qsizetype dash = line.indexOf(QLatin1String(" - "));
            const QString path = dash >= 0 ? line.mid(dash + 3).trimmed() : QString();
            lines.append(path.isEmpty() ? QStringLiteral("Error: no metadata found in")
                                        : QStringLiteral("Error: no metadata found in - %1").arg(path));
        } else {
            lines.append(line);
        }
    }
    return lines.join(u'\n').trimmed();
}
