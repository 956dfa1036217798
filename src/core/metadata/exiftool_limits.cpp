// What keeps one bad file from costing more than itself: limits on each ExifTool process, the
// progress ExifTool reports per file, and the re-reading of a batch that failed.
#include "metadata/exiftool_batch_support.h"
#include "metadata/exiftool_client.h"

#include <QProcess>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

constexpr int kDefaultMemoryMb = 1024;
constexpr int kLeastMemoryMb = 256;
constexpr int kDefaultFileSeconds = 60;

// A whole number of the environment; nothing when unset or not a whole number.
std::optional<long long> env_number(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    bool ok = false;
    const long long value = qEnvironmentVariable(name).trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

// The number of the file a progress line ("======== name [3/50]") announces; nothing for any other
// line. The name may hold anything; the count closes the line.
std::optional<int> progress_number(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (!line.startsWith("======== ") || !line.endsWith(']'))
        return std::nullopt;
    const qsizetype open = line.lastIndexOf('[');
    const qsizetype slash = line.lastIndexOf('/');
    if (open < 0 || slash < open)
        return std::nullopt;
    bool number_ok = false;
    bool total_ok = false;
    const int number = line.mid(open + 1, slash - open - 1).toInt(&number_ok);
    const int total = line.mid(slash + 1, line.size() - slash - 2).toInt(&total_ok);
    if (!number_ok || !total_ok || number < 1 || number > total)
        return std::nullopt;
    return number;
}

} // namespace

ExifToolLimits exiftool_limits_setting()
{
    ExifToolLimits limits { kDefaultMemoryMb, kDefaultFileSeconds };
    if (const auto memory = env_number("RENAME_MEDIA_EXIFTOOL_MEMORY_MB"); memory && *memory >= 0)
        limits.memory_mb = *memory == 0 ? 0 : int(std::clamp<long long>(*memory, kLeastMemoryMb, 1 << 30));
    if (const auto seconds = env_number("RENAME_MEDIA_EXIFTOOL_FILE_SECONDS"); seconds && *seconds >= 0)
        limits.file_seconds = int(std::min<long long>(*seconds, 24 * 3600));
    return limits;
}

namespace exiftool_detail {

void prepare_child(QProcess &process, int memory_limit_mb)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(memory_limit_mb);
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->flags |= 0x08000000; /* CREATE_NO_WINDOW */
    });
#elif defined(Q_OS_UNIX)
    if (memory_limit_mb > 0) {
        const rlim_t bytes = rlim_t(memory_limit_mb) * 1024 * 1024;
        // Runs in the child between fork and exec: only async-signal-safe calls.
        process.setChildProcessModifier([bytes] {
            struct rlimit limit {
            };
            if (::getrlimit(RLIMIT_AS, &limit) == 0
                && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > bytes)) {
                limit.rlim_cur = bytes;
                ::setrlimit(RLIMIT_AS, &limit);
            }
        });
    }
#else
    Q_UNUSED(process);
    Q_UNUSED(memory_limit_mb);
#endif
}

namespace {

// Walks an error stream line by line; a progress line whose file name holds line breaks spans
// several lines, up to the one that ends with the count. Gives the highest file number announced;
// `kept` (when given) gets every other line. A line not whole yet is left for later.
int scan_progress(const QByteArray &stream, QByteArray *kept)
{
    int last = 0;
    qsizetype start = 0;
    while (start < stream.size()) {
        qsizetype end = stream.indexOf('\n', start);
        if (end < 0) {
            if (kept)
                *kept += stream.mid(start);
            break;
        }
        std::optional<int> number;
        qsizetype span_end = end;
        if (stream.mid(start, 9) == "======== ") {
            // The announcement ends at the first line that closes with a count.
            for (qsizetype line_end = end; line_end >= 0; line_end = stream.indexOf('\n', line_end + 1)) {
                qsizetype line_start = stream.lastIndexOf('\n', line_end - 1) + 1;
                line_start = std::max(line_start, start);
                // ExifTool's own messages and the next announcement are no part of a name.
                const QByteArray line = stream.mid(line_start, line_end - line_start);
                if (line_start > start
                    && (line.startsWith("Error: ") || line.startsWith("Warning: ")
                        || line.startsWith("======== ")))
                    break;
                if (progress_number("======== " + stream.mid(line_start, line_end - line_start))) {
                    number = progress_number(stream.mid(start, line_end - start).replace('\n', ' '));
                    span_end = line_end;
                    break;
                }
            }
        }
        if (number)
            last = std::max(last, *number);
        else if (kept)
            *kept += stream.mid(start, end + 1 - start);
        start = (number ? span_end : end) + 1;
    }
    return last;
}

} // namespace

int count_progress_lines(const QByteArray &stderr_bytes)
{
    return scan_progress(stderr_bytes, nullptr);
}

int take_progress_lines(QByteArray &stderr_bytes)
{
    if (!stderr_bytes.contains("======== "))
        return 0;
    QByteArray kept;
    const int last = scan_progress(stderr_bytes, &kept);
    stderr_bytes = kept;
    return last;
}

CommandFailure command_failure(const ExifToolRunOutcome &run)
{
    if (run.cancelled || run.start_error)
        return CommandFailure::None;
    if (run.timed_out)
        return CommandFailure::TimedOut;
    // Perl's own words when an allocation fails, whatever its exit code.
    if (run.stderr_bytes.contains("Out of memory!"))
        return CommandFailure::OutOfMemory;
    if (run.exit_code == -1)
        return CommandFailure::Ended;
    return CommandFailure::None;
}

QString failure_reason(CommandFailure failure)
{
    switch (failure) {
    case CommandFailure::TimedOut:
        return QStringLiteral(QT_TRANSLATE_NOOP("Skip", "ExifTool took too long on this file"));
    case CommandFailure::OutOfMemory:
        return QStringLiteral(QT_TRANSLATE_NOOP("Skip", "ExifTool ran out of memory on this file"));
    case CommandFailure::Ended:
        return QStringLiteral(QT_TRANSLATE_NOOP("Skip", "ExifTool ended without an answer for this file"));
    case CommandFailure::None:
        break;
    }
    return QString();
}

void BatchRecovery::failed(const QStringList &paths, int files_started, CommandFailure failure)
{
    if (paths.isEmpty())
        return;
    if (paths.size() == 1) {
        given_up.append({ paths.first(), failure_reason(failure) });
        return;
    }
    QList<QStringList> groups;
    if (files_started >= 1 && files_started <= paths.size()) {
        // The others first, so the files keep their order as far as they can.
        const qsizetype culprit = files_started - 1;
        QStringList others = paths;
        others.removeAt(culprit);
        groups = { others, { paths.at(culprit) } };
    } else {
        const qsizetype half = paths.size() / 2;
        groups = { paths.mid(0, half), paths.mid(half) };
    }
    for (qsizetype i = groups.size() - 1; i >= 0; --i)
        m_pending.prepend(groups.at(i));
}

std::optional<QStringList> BatchRecovery::next()
{
    if (m_pending.isEmpty())
        return std::nullopt;
    return m_pending.takeFirst();
}

} // namespace exiftool_detail
