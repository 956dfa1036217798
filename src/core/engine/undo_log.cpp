/*
 * Writes and resumes undo logs, files with one JSON record per line, and builds the records that
 * go into them. A new log goes through prepare(), append_record(), finalize() and close(); an undo
 * calls resume() in place of prepare() and appends its own progress. write_line() hands each
 * record straight to the operating system, while force_to_disk() syncs in batches by count or
 * elapsed time. The first failed write or sync drops m_file, and later appends then return the
 * stored error until prepare() or resume() starts afresh.
 */
#include "engine/undo_log.h"
#include "records/user_folders.h"

#include "engine/undo_log_lock.h"
#include "records/app_config.h"
#include "records/log_event.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cmath>
#include <limits>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

QString text_or(const QString &text, const char *fallback)
{
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

void append_json_string(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            if (byte < 0x20) {
                out.append("\\u00");
                out.append(hex[byte >> 4]);
                out.append(hex[byte & 0xf]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

#if defined(Q_OS_WIN)
constexpr char kLineBreak[] = "\r\n";
#else
constexpr char kLineBreak[] = "\n";
#endif

} // namespace

UndoStepList undo_steps_from_pairs(const ActionList &actions)
{
    UndoStepList steps;
    steps.reserve(actions.size());
    // Pairs hold nothing beyond the two paths, so the step's third member stays empty. The order
    // is kept, because an undo walks the steps from the last one back.
    for (const ActionPair &action : actions)
        steps.append({action.first, action.second, std::nullopt});
    return steps;
}

ActionList undo_steps_to_pairs(const UndoStepList &steps)
{
    ActionList actions;
    actions.reserve(steps.size());
    for (const UndoStep &step : steps)
        actions.append(step.pair());
    return actions;
}

namespace {

std::atomic<engine::UndoLogClock> g_clock{nullptr};

QDateTime now()
{
    // One load serves both the test and the call, so the clock cannot be cleared in between.
    const engine::UndoLogClock clock = g_clock.load();
    return clock ? clock() : QDateTime::currentDateTime();
}

QString iso_time(const QDateTime &time)
{
    // A local time would be printed without its offset. Converting to a fixed offset first makes
    // the text carry it, as in "2024-05-03T10:15:00.000+02:00".
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

// Builds the first record of a log, which prepare() writes before it reports the log as ready. An
// empty folder or a pid of zero or less is left out rather than written as an empty value.
UndoLogRecord undo_log_run_record(const QDateTime &started, const QString &folder, qint64 pid)
{
    UndoLogRecord record { { QStringLiteral("type"), QStringLiteral("run") },
        { QStringLiteral("started"), iso_time(started) } };
    if (!folder.isEmpty())
        record.append({ QStringLiteral("folder"), folder });
    if (pid > 0)
        record.append({ QStringLiteral("pid"), pid });
    return record;
}

UndoLogRecord undo_log_rename_record(const QString &old_path, const QString &new_path,
                                     const std::optional<FileIdentity> &identity,
                                     const std::optional<FileSizeTime> &size_time)
{
    UndoLogRecord record{{QStringLiteral("type"), QStringLiteral("rename")},
                         {QStringLiteral("old"), old_path},
                         {QStringLiteral("new"), new_path}};
    // An identity of zeros means the system gave none, so it is left out instead of being recorded
    // as a real device and inode.
    if (identity && identity->known()) {
        record.append({QStringLiteral("dev"), static_cast<qint64>(identity->device)});
        // Records hold signed 64-bit numbers, so an inode of 2^63 or more is written as a negative
        // number; casting it back to quint64 restores it.
        record.append({QStringLiteral("ino"), static_cast<qint64>(identity->inode)});
    }
    if (size_time && size_time->size >= 0) {
        record.append({QStringLiteral("size"), size_time->size});
        record.append({QStringLiteral("mtime_ns"), size_time->mtime_ns});
    }
    return record;
}

UndoLogRecord undo_log_rename_failed_record(const QString &old_path, const QString &new_path)
{
    return {{QStringLiteral("type"), QStringLiteral("rename_failed")},
            {QStringLiteral("old"), old_path},
            {QStringLiteral("new"), new_path}};
}

UndoLogRecord undo_log_undo_record(const QString &old_path, const QString &new_path)
{
    return {{QStringLiteral("type"), QStringLiteral("undo")},
            {QStringLiteral("old"), old_path},
            {QStringLiteral("new"), new_path}};
}

UndoLogRecord undo_log_undo_skipped_record(const QString &old_path, const QString &new_path, const QString &reason)
{
    return {{QStringLiteral("type"), QStringLiteral("undo_skipped")},
            {QStringLiteral("old"), old_path},
            {QStringLiteral("new"), new_path},
            {QStringLiteral("reason"), reason}};
}

UndoLogRecord undo_log_walk_begin_record(const QString &kind, bool after_cut_line)
{
    UndoLogRecord record{{QStringLiteral("type"), QStringLiteral("undo_begin")},
                         {QStringLiteral("kind"), kind},
                         {QStringLiteral("time"), iso_time(QDateTime::currentDateTime())}};
    // Written only when resume() had to end a cut line, so the log itself tells that the line
    // before this record is incomplete.
    if (after_cut_line)
        record.append({QStringLiteral("cut"), true});
    record.append({QStringLiteral("pid"), QCoreApplication::applicationPid()});
    return record;
}

// Closes a walk that ran to its end; the undo job writes none after a cancelled one. There left
// excludes the failed steps: with 5 steps not restored, 2 of them failures, it passes left 3 and
// failed 2.
UndoLogRecord undo_log_walk_end_record(const QString &kind, qint64 undone, qint64 left, qint64 failed)
{
    return {{QStringLiteral("type"), QStringLiteral("undo_end")},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("undone"), undone},
            {QStringLiteral("left"), left},
            {QStringLiteral("failed"), failed}};
}

// Gives the closing figures without a "type" member, which finalize() adds. The optional members
// appear only when they apply: left_renamed 3 adds both "partly_rolled_back": true and
// "left_renamed": 3, while 0 adds neither.
UndoLogRecord undo_log_meta_members(qint64 error_count, bool rolled_back, qint64 ops_count, bool stopped,
                                    qint64 left_renamed)
{
    UndoLogRecord record{{QStringLiteral("error_count"), error_count},
                         {QStringLiteral("rolled_back"), rolled_back},
                         {QStringLiteral("ops_count"), ops_count}};
    if (stopped)
        record.append({QStringLiteral("stopped"), true});
    if (left_renamed > 0) {
        record.append({QStringLiteral("partly_rolled_back"), true});
        record.append({QStringLiteral("left_renamed"), left_renamed});
    }
    return record;
}

// Joins the members in the order given, as in {"type": "undo", "old": "a", "new": "b"}. Line
// breaks inside names are escaped, so a record takes up exactly one line; the caller adds the line
// break. Repeated member names are not checked.
QByteArray undo_log_json_line(const UndoLogRecord &record)
{
    QByteArray out;
    out.append('{');
    bool first = true;
    for (const auto &[name, value] : record) {
        if (!first)
            out.append(", ");
        first = false;
        append_json_string(out, name);
        out.append(": ");
        if (const auto *text = std::get_if<QString>(&value))
            append_json_string(out, *text);
        else if (const auto *number = std::get_if<qint64>(&value))
            out.append(QByteArray::number(*number));
        else
            out.append(std::get<bool>(value) ? "true" : "false");
    }
    out.append('}');
    return out;
}

// Text that is no whole number, such as "", "abc" or "2.5", gives the default 10. Whole numbers
// are clamped to 1 to 1000, so "0" gives 1 and "5000" gives 1000.
int undo_log_parse_flush_every(const QString &text)
{
    static const QRegularExpression whole_number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!whole_number.match(trimmed).hasMatch())
        return 10;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok) // too many digits for a 64-bit number: still a whole number, far out of range
        return trimmed.startsWith(u'-') ? 1 : 1000;
    return static_cast<int>(std::clamp<qint64>(value, 1, 1000));
}

double undo_log_parse_flush_interval(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // NaN parses as a number but would pass through std::clamp() unchanged, so it gets the default
    // too. An interval of 0 is valid and turns the time rule in append_record() off.
    if (!ok || std::isnan(value))
        return 0.2;
    return std::clamp(value, 0.0, 5.0);
}

UndoLogManager::UndoLogManager(LogCallback log_cb, ReadyCallback ready_cb, const QString &dirname,
                               const QString &prefix)
    : m_log_cb(std::move(log_cb))
    , m_ready_cb(std::move(ready_cb))
    , m_dirname(text_or(dirname, UNDO_LOG_DIRNAME))
    , m_prefix(text_or(prefix, UNDO_LOG_PREFIX))
    , m_flush_every(undo_log_parse_flush_every(qEnvironmentVariable("RENAME_MEDIA_UNDO_FLUSH_EVERY")))
    , m_flush_interval(undo_log_parse_flush_interval(qEnvironmentVariable("RENAME_MEDIA_UNDO_FLUSH_INTERVAL")))
{
}

UndoLogManager::~UndoLogManager()
{
    close();
}

QString UndoLogManager::log_folder() const
{
    // Worked out anew on each call. Without a usable home folder the log goes below the current
    // directory, so the result then depends on where the program was started.
    QString base = user_folders::home_folder();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::currentPath();
    return QDir(base).filePath(m_dirname);
}

bool UndoLogManager::prepare(const QString &run_folder)
{
    // Ends a log still open from an earlier use and lets go of its lock before the state is reset
    // for the new one.
    close();
    m_path.clear();
    m_prepare_error.clear();
    m_write_failed = false;
    m_write_error.clear();
    m_forced_syncs = 0;

    const QString folder = log_folder();
    const QDateTime started = now();
    QString error;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        error = QCoreApplication::translate("Log", "cannot create folder %1")
                    .arg(QDir::toNativeSeparators(folder));
    } else {
        const QString stem = m_prefix + started.toString(QString::fromLatin1(FILE_NAME_TIME_FORMAT));
        // Each run creates a file of its own: a name another run took is never opened again.
        for (int number = 1; !m_file && number <= 10000; ++number) {
            const QString name = stem + (number > 1 ? QStringLiteral("_%1").arg(number) : QString())
                + QStringLiteral(".jsonl");
            auto file = std::make_unique<QFile>(QDir(folder).filePath(name));
            // Unbuffered: each record is handed to the operating system by its own write.
            if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
                m_path = QDir::toNativeSeparators(file->fileName());
                // The run holds its log until it ends (also past a failed write, which closes the
                // file): an undo or a second writer leaves it alone.
#if !defined(Q_OS_WIN)
                if (lock_undo_log_handle(file->handle()))
                    m_lock_handle = ::dup(file->handle());
#endif
                m_file = std::move(file);
            } else if (!file->exists()) {
                // The name is free and yet could not be created, for instance for lack of
                // permission. Another number would not help, so the search ends with this reason.
                error = file->errorString();
                break;
            } else {
                // A taken name: the loop goes on, and the message is kept in case all 10000 names
                // are taken.
                error = file->errorString();
            }
        }
    }
    // A failed write_line() has already closed and reset m_file through fail_writing(), which is
    // why the test of m_file below also catches this case.
    if (m_file && !write_line(undo_log_run_record(started, run_folder, QCoreApplication::applicationPid()))) {
        error = m_write_error;
        // A log without even its run record is no run: it is not left behind to be listed.
        if (QFileInfo(m_path).size() == 0)
            QFile::remove(m_path);
        m_path.clear();
    }
    if (!m_file) {
        // The worker's failure names the reason; one line, not two.
        m_prepare_error = error.isEmpty() ? QCoreApplication::translate("Log", "unknown error") : error;
        return false;
    }
    // The run record is written but not yet synced, so it counts towards the first batch: with a
    // limit of 10, the ninth appended record triggers the sync if the time rule has not done so
    // earlier.
    m_records_since_flush = 1;
    m_last_flush.start();
    if (m_ready_cb)
        m_ready_cb(m_path);
    return true;
}

bool UndoLogManager::resume(const QString &path, QString *error)
{
    close();
    m_path.clear();
    m_resumed_after_cut = false;
    m_write_failed = false;
    m_write_error.clear();
    m_forced_syncs = 0;
    // Read before anything is written, since even the line break added below changes the
    // modification time. close() and fail_writing() put it back, so an undo does not move the log
    // in a history that sorts by that time.
    const QDateTime modified = QFileInfo(path).lastModified();
    auto file = std::make_unique<QFile>(path);
    // The isFile() test comes first because opening with ReadWrite would create a missing file,
    // and an undo must not leave an empty log behind.
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error)
            *error = QFileInfo(path).isFile() ? file->errorString() : QStringLiteral("not a file");
        return false;
    }
    // A crash may have cut the last line; a new record must not be glued to it.
    const qint64 size = file->size();
    // Only the last byte is looked at; an empty file needs no repair. The seek serves the read
    // alone, as writes in append mode go to the end of the file.
    if (size > 0 && file->seek(size - 1) && file->read(1) != "\n") {
        if (file->write(kLineBreak) <= 0) {
            if (error)
                *error = file->errorString();
            return false;
        }
        m_resumed_after_cut = true;
    }
    m_path = QDir::toNativeSeparators(path);
    m_resumed_modified = modified;
    // Handed over only once every check has passed; on the failure paths above the local pointer
    // closes the file and the manager stays without an open log.
    m_file = std::move(file);
    m_records_since_flush = 0;
    m_last_flush.start();
    return true;
}

// Needs an open m_file. On failure part of the line may already be in the file, and fail_writing()
// has reset m_file, so a caller must not use it after a false result.
bool UndoLogManager::write_line(const UndoLogRecord &record)
{
    QByteArray line = undo_log_json_line(record);
    line.append(kLineBreak);
    // After a short write (a full disk, a file-size limit) the write of the rest fails and
    // gives the system's reason.
    qsizetype written = 0;
    while (written < line.size()) {
        const qint64 count = m_file->write(line.constData() + written, line.size() - written);
        if (count <= 0) {
            fail_writing(m_file->errorString());
            return false;
        }
        written += count;
    }
    return true;
}

namespace {

bool sync_file(QFile &file)
{
    const int handle = file.handle();
#if defined(Q_OS_WIN)
    return ::_commit(handle) == 0;
#elif defined(Q_OS_MACOS)
    return ::fsync(handle) == 0;
#else
    // fdatasync() writes the data and the file size needed to read it back, but may skip the
    // timestamps, which the log does not need on disk at each sync.
    return ::fdatasync(handle) == 0;
#endif
}

} // namespace

bool UndoLogManager::force_to_disk()
{
    if (!sync_file(*m_file)) {
        // errno is read right after the failed sync, before another call can change it.
        fail_writing(qt_error_string(errno));
        return false;
    }
    ++m_forced_syncs;
    m_records_since_flush = 0;
    m_last_flush.restart();
    return true;
}

// Ends writing for this log: it warns once, keeps the reason for later append_record() calls and
// closes the file. m_lock_handle is left alone, so the lock lasts until close().
void UndoLogManager::fail_writing(const QString &error)
{
    if (!m_write_failed && m_log_cb)
        m_log_cb({ LogKind::Warning, QT_TRANSLATE_NOOP("Log", "⚠️ Writing the undo log failed: %1"),
            { error } });
    m_write_failed = true;
    m_write_error = error;
    // The time must be set after the last write and while the file is still open, since a later
    // write would change it again.
    if (m_resumed_modified.isValid())
        m_file->setFileTime(m_resumed_modified, QFileDevice::FileModificationTime);
    m_resumed_modified = QDateTime();
    m_file->close();
    m_file.reset();
}

// Writes one record and syncs when a batch is due. False can also mean that the record reached the
// file but its sync failed; after either failure the log takes no more records.
bool UndoLogManager::append_record(const UndoLogRecord &record, QString *error)
{
    if (!m_file) {
        if (error)
            *error = m_write_failed ? m_write_error : QStringLiteral("no undo log is open");
        return false;
    }
    bool written = write_line(record);
    if (written) {
        ++m_records_since_flush;
        const bool count_due = m_flush_every <= 1 || m_records_since_flush >= m_flush_every;
        // Looked at only when a record arrives, as no timer runs: with 0.2 seconds, a record that
        // comes 200 ms or more after the last sync forces one, however few are waiting.
        const bool time_due = m_flush_interval > 0.0
            && static_cast<double>(m_last_flush.elapsed()) >= m_flush_interval * 1000.0;
        if (count_due || time_due)
            written = force_to_disk();
    }
    if (!written && error)
        *error = m_write_error;
    return written;
}

bool UndoLogManager::finalize(const UndoLogRecord &meta, QString *error)
{
    if (!m_file)
        return true;
    UndoLogRecord record = meta;
    record.append({QStringLiteral("type"), QStringLiteral("meta")});
    // Synced at once whatever the batch limits say. This also resets the count, so a close() right
    // after it does not sync again. The file stays open until then.
    if (write_line(record) && force_to_disk())
        return true;
    if (error)
        *error = m_write_error;
    return false;
}

void UndoLogManager::close()
{
#if !defined(Q_OS_WIN)
    // Released before the test of m_file, because after a failed write the file is already gone
    // while this duplicate handle is still open.
    if (m_lock_handle >= 0)
        ::close(m_lock_handle);
#endif
    m_lock_handle = -1;
    if (!m_file)
        return;
    // Syncs only if records are waiting, then restores the time of a resumed log, then closes. A
    // second call finds no file and does nothing, so the destructor can follow an explicit
    // close().
    if (m_records_since_flush > 0 && sync_file(*m_file))
        ++m_forced_syncs;
    if (m_resumed_modified.isValid())
        m_file->setFileTime(m_resumed_modified, QFileDevice::FileModificationTime);
    m_resumed_modified = QDateTime();
    m_file->close();
    m_file.reset();
}

ActionList UndoLogManager::load_actions(const QString &path)
{
    return read_log(path).actions();
}

namespace engine {

void set_undo_log_clock(UndoLogClock clock)
{
    g_clock.store(clock);
}

// Takes the start time and number from a log's name, whatever prefix stands before them: a name
// ending in "20240503_101500_2.jsonl" gives 10:15:00 on 2024-05-03 and 2, and without the "_2" the
// number is 1. A name that does not match gives an invalid time and 0. Digits that form no real
// date match but also give an invalid time.
std::pair<QDateTime, int> undo_log_name_stamp(const QString &file_name)
{
    static const QRegularExpression stamp(QStringLiteral("(\\d{8}_\\d{6})(?:_(\\d{1,9}))?\\.jsonl$"));
    const QRegularExpressionMatch match = stamp.match(file_name);
    if (!match.hasMatch())
        return {QDateTime(), 0};
    const QDateTime time
        = QDateTime::fromString(match.captured(1), QString::fromLatin1(FILE_NAME_TIME_FORMAT));
    // The pattern allows nine digits at most, so the largest number, 999999999, still fits an int.
    const int number = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    return {time, number};
}

} // namespace engine
