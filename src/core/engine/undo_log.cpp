#include "engine/undo_log.h"

#include "records/app_config.h"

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

// A value "taken as a flag": false, null, 0, "" and empty containers are false.
bool json_truthy(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: return value.toDouble() != 0.0;
    case QJsonValue::String: return !value.toString().isEmpty();
    case QJsonValue::Array: return !value.toArray().isEmpty();
    case QJsonValue::Object: return !value.toObject().isEmpty();
    default: return false;
    }
}

bool decode_utf8(const QByteArray &bytes, QString *text)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    *text = decoder.decode(bytes);
    return !decoder.hasError();
}

#if defined(Q_OS_WIN)
constexpr char kLineBreak[] = "\r\n";
#else
constexpr char kLineBreak[] = "\n";
#endif

} // namespace

UndoLogRecord undo_log_rename_record(const QString &old_path, const QString &new_path)
{
    return {{QStringLiteral("type"), QStringLiteral("rename")},
            {QStringLiteral("old"), old_path},
            {QStringLiteral("new"), new_path}};
}

UndoLogRecord undo_log_undo_record(const QString &old_path, const QString &new_path)
{
    return {{QStringLiteral("type"), QStringLiteral("undo")},
            {QStringLiteral("old"), old_path},
            {QStringLiteral("new"), new_path}};
}

UndoLogRecord undo_log_meta_members(qint64 error_count, bool rolled_back, qint64 ops_count)
{
    return {{QStringLiteral("error_count"), error_count},
            {QStringLiteral("rolled_back"), rolled_back},
            {QStringLiteral("ops_count"), ops_count}};
}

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
    QString base = QDir::homePath();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::currentPath();
    return QDir(base).filePath(m_dirname);
}

bool UndoLogManager::prepare()
{
    close();
    m_path.clear();
    m_write_failed = false;
    m_write_error.clear();
    m_forced_syncs = 0;

    const QString folder = log_folder();
    QString error;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        error = QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(folder));
    } else {
        const QString name = m_prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))
            + QStringLiteral(".jsonl");
        auto file = std::make_unique<QFile>(QDir(folder).filePath(name));
        // Unbuffered: each record is handed to the operating system by its own write.
        if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            m_path = QDir::toNativeSeparators(file->fileName());
            m_file = std::move(file);
        } else {
            error = file->errorString();
        }
    }
    if (!m_file) {
        if (m_log_cb)
            m_log_cb(QStringLiteral("错误: 无法创建撤销日志文件: %1").arg(error));
        return false;
    }
    m_records_since_flush = 0;
    m_last_flush.start();
    if (m_ready_cb)
        m_ready_cb(m_path);
    return true;
}

bool UndoLogManager::resume(const QString &path, QString *error)
{
    close();
    m_path.clear();
    m_write_failed = false;
    m_write_error.clear();
    m_forced_syncs = 0;
    const QDateTime modified = QFileInfo(path).lastModified();
    auto file = std::make_unique<QFile>(path);
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error)
            *error = QFileInfo(path).isFile() ? file->errorString() : QStringLiteral("not a file");
        return false;
    }
    // A crash may have cut the last line; a new record must not be glued to it.
    const qint64 size = file->size();
    if (size > 0 && file->seek(size - 1) && file->read(1) != "\n" && file->write(kLineBreak) <= 0) {
        if (error)
            *error = file->errorString();
        return false;
    }
    m_path = QDir::toNativeSeparators(path);
    m_resumed_modified = modified;
    m_file = std::move(file);
    m_records_since_flush = 0;
    m_last_flush.start();
    return true;
}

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
    return ::fdatasync(handle) == 0;
#endif
}

} // namespace

bool UndoLogManager::force_to_disk()
{
    if (!sync_file(*m_file)) {
        fail_writing(qt_error_string(errno));
        return false;
    }
    ++m_forced_syncs;
    m_records_since_flush = 0;
    m_last_flush.restart();
    return true;
}

void UndoLogManager::fail_writing(const QString &error)
{
    if (!m_write_failed && m_log_cb)
        m_log_cb(QStringLiteral("⚠️ 撤销日志写入失败: %1").arg(error));
    m_write_failed = true;
    m_write_error = error;
    if (m_resumed_modified.isValid())
        m_file->setFileTime(m_resumed_modified, QFileDevice::FileModificationTime);
    m_resumed_modified = QDateTime();
    m_file->close();
    m_file.reset();
}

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
    if (write_line(record) && force_to_disk())
        return true;
    if (error)
        *error = m_write_error;
    return false;
}

void UndoLogManager::close()
{
    if (!m_file)
        return;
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
    const UndoLogContents contents = read_log(path);
    return contents.rolled_back ? ActionList() : contents.actions;
}

UndoLogContents UndoLogManager::read_log(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};

    QString text;
    if (!decode_utf8(bytes, &text)) {
        // A crash can cut the last line in the middle of a character. That line is damaged
        // anyway; the lines before it stay readable.
        const qsizetype last_break = bytes.lastIndexOf('\n');
        if (last_break < 0 || last_break == bytes.size() - 1 || !decode_utf8(bytes.left(last_break + 1), &text))
            return {};
    }

    static const QRegularExpression line_breaks(QStringLiteral("\r\n|\r|\n"));
    ActionList actions;
    // Each progress record with the number of steps written before it: the walk it belongs to
    // covered only those (a later run within the same second continues the same file).
    QList<std::pair<ActionPair, qsizetype>> undo_progress;
    bool rolled_back = false;
    for (const QString &raw : text.split(line_breaks)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError parse_error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &parse_error);
        if (parse_error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        const QJsonObject record = document.object();
        const QString type = record.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("meta")) {
            rolled_back = json_truthy(record.value(QStringLiteral("rolled_back")));
            continue;
        }
        if (type != QLatin1String("rename") && type != QLatin1String("undo"))
            continue;
        const QJsonValue old_path = record.value(QStringLiteral("old"));
        const QJsonValue new_path = record.value(QStringLiteral("new"));
        if (!old_path.isString() || !new_path.isString() || old_path.toString().isEmpty()
            || new_path.toString().isEmpty())
            continue;
        const ActionPair step{old_path.toString(), new_path.toString()};
        if (type == QLatin1String("rename"))
            actions.append(step);
        else
            undo_progress.append({step, actions.size()});
    }
    // An undo walks its steps from the last to the first; the steps after the earliest one it
    // reached are reversed and must not be walked again. The reached step itself is kept: its
    // reversal may not have been made yet. Steps written after the walk began are not its own.
    QList<bool> reversed(actions.size(), false);
    for (const auto &[reached, scope] : std::as_const(undo_progress)) {
        const qsizetype index = actions.mid(0, scope).lastIndexOf(reached);
        for (qsizetype i = index + 1; index >= 0 && i < scope; ++i)
            reversed[i] = true;
    }
    ActionList remaining;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (!reversed.at(i))
            remaining.append(actions.at(i));
    }
    return {remaining, rolled_back};
}
