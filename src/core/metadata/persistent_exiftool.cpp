/*
 * Keeps one ExifTool process running and gives it commands through its standard input, one at a
 * time. After start(), send() resets the answer state and writes a command, poll() gathers output
 * until it returns true, and take_outcome() cuts the answer out of the buffers. An answer is
 * complete once its numbered end line has arrived on both stdout and stderr, which come through
 * separate pipes and can finish in either order. Ending the child is split in two: stop() and
 * request_close() only ask, while reap() waits.
 */
#include "metadata/persistent_exiftool.h"

#include "metadata/exiftool_batch_support.h"
#include "records/platform.h"

#include <QProcess>
#include <QRandomGenerator>

namespace {

// After a kill, how long to wait for the system to reap the child before giving up on it.
constexpr int kReapMs = 5000;

QByteArray line_end()
{
    return current_platform() == OsPlatform::Windows ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// Where the line `marker` (a whole line, CR LF or LF) starts in `data`, or -1.
qsizetype find_marker_line(const QByteArray &data, const QByteArray &marker)
{
    // For the marker {ready123} in "a{ready123}\n{ready123}\n", the hit at 1 is refused because it
    // does not begin a line, and 12 is returned. A marker whose line feed has not arrived yet
    // gives -1, so the search succeeds on a later read.
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = data.indexOf(marker, from);
        if (at < 0)
            return -1;
        const bool line_start = at == 0 || data.at(at - 1) == '\n';
        const qsizetype after = at + marker.size();
        const bool line_end = after < data.size()
            && (data.at(after) == '\n'
                || (data.at(after) == '\r' && after + 1 < data.size() && data.at(after + 1) == '\n'));
        if (line_start && line_end)
            return at;
        from = at + 1;
    }
}

} // namespace

PersistentExifTool::PersistentExifTool(const QString &program, int memory_limit_mb)
    : m_program(program)
    , m_memory_limit_mb(memory_limit_mb)
{
}

PersistentExifTool::~PersistentExifTool()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(kReapMs);
    }
}

std::optional<QString> PersistentExifTool::start()
{
    m_process = std::make_unique<QProcess>();
    exiftool_detail::prepare_child(*m_process, m_memory_limit_mb);
    // Each stream has an end line of its own, so the two must not be merged.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // With these arguments ExifTool reads its options from standard input, one per line, and stays
    // alive between commands.
    m_process->start(m_program,
        { QStringLiteral("-stay_open"), QStringLiteral("True"), QStringLiteral("-@"), QStringLiteral("-") });
    if (!m_process->waitForStarted(-1)) {
        // Copied before the reset destroys the process object that holds it. With no process left,
        // running() is false.
        const QString error = m_process->errorString();
        m_process.reset();
        return error;
    }
    return std::nullopt;
}

bool PersistentExifTool::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void PersistentExifTool::send(const QStringList &options, const QStringList &paths)
{
    // A random number ties the answer to its command, so a file name that prints like an answer
    // line cannot end the reading early.
    m_command_id = qint64(QRandomGenerator::global()->bounded(100000000, 999999999));
    m_stdout.clear();
    m_stderr.clear();
    m_status.reset();
    // An offset left from the last command would make answer_complete() report the new one as
    // finished at once.
    m_stdout_end = -1;
    m_stderr_end = -1;
    m_files_begun = 0;

    const QByteArray end = line_end();
    QByteArray command;
    for (const QString &option : options)
        command += option.toUtf8() + end;
    command += exiftool_argument_file_bytes(paths);
    const QByteArray id = QByteArray::number(m_command_id);
    // -execute with a number prints {ready<id>} on stdout, and -echo4 prints its text on stderr
    // after processing, with the status filled in. For id 123456789 and success these are
    // {ready123456789} and {ready123456789:0}.
    command += "-echo4" + end + "{ready" + id + ":${status}}" + end + "-execute" + id + end;
    m_sent.start();
    m_file_clock.start();
    if (m_process)
        m_process->write(command);
}

// Offsets already found are kept between calls, so only the stream still lacking its end line is
// searched again.
bool PersistentExifTool::answer_complete()
{
    const QByteArray id = QByteArray::number(m_command_id);
    if (m_stdout_end < 0)
        m_stdout_end = find_marker_line(m_stdout, "{ready" + id + '}');
    if (m_stderr_end < 0) {
        const QByteArray prefix = "{ready" + id + ':';
        qsizetype from = 0;
        while (m_stderr_end < 0) {
            const qsizetype at = m_stderr.indexOf(prefix, from);
            if (at < 0)
                break;
            const qsizetype close = m_stderr.indexOf('}', at);
            const qsizetype newline = m_stderr.indexOf('\n', at);
            if (close < 0 || newline < 0 || close > newline)
                break; // not whole yet
            bool number = false;
            // In "{ready123456789:0}" at offset 0 the prefix is 16 bytes and the brace is at 17,
            // so one byte is read and the status is 0.
            const int status = m_stderr.mid(at + prefix.size(), close - at - prefix.size()).toInt(&number);
            if ((at == 0 || m_stderr.at(at - 1) == '\n') && number) {
                m_status = status;
                m_stderr_end = at;
            }
            from = at + 1;
        }
    }
    return m_stdout_end >= 0 && m_stderr_end >= 0;
}

// True means there is nothing more to wait for, not that the command succeeded; a child that died
// also ends the wait, and take_outcome() then reports -1.
bool PersistentExifTool::poll(int wait_ms)
{
    if (!m_process)
        return true;
    if (answer_complete())
        return true;
    if (m_process->state() == QProcess::NotRunning) {
        // Output written just before the exit may still be in the pipes.
        m_stdout += m_process->readAllStandardOutput();
        m_stderr += m_process->readAllStandardError();
        return true;
    }
    // Wait on the stream whose end mark is still missing; both are drained either way.
    m_process->setReadChannel(m_stdout_end < 0 ? QProcess::StandardOutput : QProcess::StandardError);
    m_process->waitForReadyRead(wait_ms);
    m_stdout += m_process->readAllStandardOutput();
    const QByteArray more_stderr = m_process->readAllStandardError();
    if (!more_stderr.isEmpty()) {
        m_stderr += more_stderr;
        // Counted over the whole buffer, since a progress line can be split between two reads. The
        // per-file clock restarts only when the count changes, so other stderr output does not
        // extend a file's time.
        if (const int begun = exiftool_detail::count_progress_lines(m_stderr); begun != m_files_begun) {
            m_files_begun = begun;
            m_file_clock.restart();
        }
    }
    return answer_complete() || m_process->state() == QProcess::NotRunning;
}

ExifToolRunOutcome PersistentExifTool::take_outcome()
{
    ExifToolRunOutcome outcome;
    if (answer_complete()) {
        outcome.exit_code = m_status.value_or(-1);
        // Cutting at the offsets leaves the end lines out of the result.
        outcome.stdout_bytes = m_stdout.left(m_stdout_end);
        outcome.stderr_bytes = m_stderr.left(m_stderr_end);
    } else {
        // Ended before answering: a failed command whatever the process's own exit code says.
        if (m_process) {
            m_stdout += m_process->readAllStandardOutput();
            m_stderr += m_process->readAllStandardError();
        }
        outcome.exit_code = -1;
        outcome.stdout_bytes = m_stdout;
        outcome.stderr_bytes = m_stderr;
    }
    // Done for unfinished answers too, so the files begun before a time-out are still reported.
    outcome.files_started = exiftool_detail::take_progress_lines(outcome.stderr_bytes);
    // send() draws nine-digit numbers, so 0 never belongs to a command.
    m_command_id = 0;
    m_stdout.clear();
    m_stderr.clear();
    return outcome;
}

// Only signals the child and returns; reap() does the waiting.
void PersistentExifTool::stop(bool kill_now)
{
    if (!running())
        return;
    if (kill_now)
        m_process->kill();
    else
        m_process->terminate();
}

void PersistentExifTool::reap(int wait_ms)
{
    if (!m_process)
        return;
    // Qt takes -1 as waiting without limit, so a used-up or negative allowance is raised to 1 ms
    // before the child is killed.
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(std::max(1, wait_ms))) {
        m_process->kill();
        m_process->waitForFinished(kReapMs);
    }
    m_command_id = 0;
}

void PersistentExifTool::request_close()
{
    if (!running())
        return;
    const QByteArray end = line_end();
    m_process->write("-stay_open" + end + "False" + end);
    // Qt closes the channel once the pending bytes are written, so the closing command still
    // reaches the child.
    m_process->closeWriteChannel();
}
