// Reading an undo log: line by line, holding only its steps, so a log of millions of steps costs
// little more than the steps themselves.
#include "engine/undo_log.h"

#include "naming/rules.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

// No record the program writes comes near this; a longer line is damaged and never held whole.
constexpr qint64 kLongestLine = 1 << 20;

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

std::optional<qint64> signed_number(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::trunc(number) || std::abs(number) > 9.2e18)
        return std::nullopt;
    return value.toInteger();
}

std::optional<quint64> whole_number(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const qint64 number = value.toInteger(-1);
    if (number < 0)
        return std::nullopt;
    return static_cast<quint64>(number);
}

// One walk of an undo or rollback over the steps written before it: the lowest step it reached,
// and whether it came to its end.
struct Walk {
    qsizetype scope = 0;
    qsizetype lowest = -1;
    qsizetype cursor = -1;
    bool complete = false;
    bool is_undo = false;
};

// What a reader keeps of each step: the step itself (an undo needs it), a key that tells steps apart
// (enough to count what an undo or rollback reversed), or nothing (a log no walk has touched).
enum class Keep { Steps, Keys, Nothing };

class Reader
{
public:
    Reader(UndoLogContents &contents, Keep keep)
        : m_contents(contents)
        , m_keep(keep)
    {
    }

    void line(const QByteArray &bytes, bool complete_line);
    // A line far too long to be a record, passed over unread.
    void overlong_line();
    void finish();
    // A walk record came while no step was kept: the log must be read again keeping keys.
    bool needs_keys() const { return m_needs_keys; }

private:
    void damaged(const QByteArray &bytes);
    QStringList unreadable_step_names(const QByteArray &bytes) const;
    void settle_damaged(bool excused);
    void record(const QJsonObject &object, const QByteArray &bytes);
    void step_failed(const QString &old_path, const QString &new_path);
    void add_step(UndoStep step);
    qsizetype find_step(const QString &old_path, const QString &new_path);
    void open_walk(bool is_undo);
    void close_walk();
    void note_folder(const QString &path);
    void look_for_file(const QString &path);
    static quint64 step_key(const QString &old_path, const QString &new_path);
    void count_remaining();
    void settle_state();

    UndoLogContents &m_contents;
    Keep m_keep;
    QList<quint64> m_keys; // with Keep::Keys, one per step
    qsizetype m_count = 0; // steps read
    bool m_needs_keys = false;
    QString m_missing_folder;
    qsizetype m_pending_damaged = 0; // damaged lines not yet counted: a walk's begin may excuse the last
    QList<QStringList> m_pending_names; // with Keep::Steps, what each of them names
    std::optional<Walk> m_walk;
    QList<Walk> m_walks;
    QSet<qsizetype> m_left;   // steps a walk left renamed
    QSet<qsizetype> m_failed; // steps whose rename failed
    QString m_last_old;       // the last step read, which a failure record names
    QString m_last_new;
    qsizetype m_line = 0;     // the number of the line being read, from 1
    bool m_rollback_walked = false;
    bool m_rolled_back = false;
    bool m_seen_meta = false;
    QString m_last_folder;
    bool m_folder_set = false;
};

void Reader::settle_damaged(bool excused)
{
    if (m_pending_damaged == 0)
        return;
    // Only the line right before a resumed walk can be the one a stop cut short.
    m_contents.damaged_lines += excused ? m_pending_damaged - 1 : m_pending_damaged;
    m_pending_damaged = 0;
    if (excused && !m_pending_names.isEmpty())
        m_pending_names.removeLast();
    for (const QStringList &names : std::as_const(m_pending_names))
        m_contents.unreadable_steps.append(names);
    m_pending_names.clear();
}

void Reader::damaged(const QByteArray &bytes)
{
    m_pending_damaged += 1;
    if (m_keep == Keep::Steps)
        m_pending_names.append(unreadable_step_names(bytes));
}

// The file a damaged line was about, where its new path can still be made out; else the line itself.
QStringList Reader::unreadable_step_names(const QByteArray &bytes) const
{
    static const QRegularExpression new_member(QStringLiteral("\"new\"\\s*:\\s*(\"(?:[^\"\\\\]|\\\\.)*\")"));
    QStringList paths;
    auto matches = new_member.globalMatch(QString::fromUtf8(bytes));
    while (matches.hasNext()) {
        const QString quoted = matches.next().captured(1);
        const QJsonArray decoded = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(quoted).toUtf8()).array();
        const QString path = decoded.at(0).toString();
        if (!path.isEmpty())
            paths.append(path);
    }
    if (paths.isEmpty())
        paths.append(QCoreApplication::translate("Log", "line %1 of the log").arg(m_line));
    return paths;
}

void Reader::overlong_line()
{
    ++m_line;
    m_contents.damaged_lines += 1;
    if (m_keep == Keep::Steps)
        m_contents.unreadable_steps.append(unreadable_step_names({}));
}

void Reader::line(const QByteArray &raw, bool complete_line)
{
    ++m_line;
    QByteArray bytes = raw;
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    bytes = bytes.trimmed();
    if (bytes.isEmpty())
        return;
    const auto broken = [&] {
        // A last line without its line break is a record a stop cut short: its step was never made.
        if (complete_line)
            damaged(bytes);
    };
    if (bytes.contains('\0'))
        return broken();
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(bytes);
    if (decoder.hasError())
        return broken();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return broken();
    record(document.object(), bytes);
}

void Reader::record(const QJsonObject &object, const QByteArray &bytes)
{
    const QString type = object.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("undo_begin")) {
        settle_damaged(json_truthy(object.value(QStringLiteral("cut"))));
        close_walk();
        open_walk(object.value(QStringLiteral("kind")).toString() != QLatin1String("rollback"));
        return;
    }
    settle_damaged(false);
    if (type == QLatin1String("run")) {
        if (!m_contents.started.isValid()) {
            m_contents.started = QDateTime::fromString(object.value(QStringLiteral("started")).toString(),
                                                       Qt::ISODateWithMs);
            m_contents.run_pid = object.value(QStringLiteral("pid")).toInteger(0);
        }
        // The run's own folder stands until a step names the folders really renamed in.
        if (!m_folder_set && m_contents.common_folder.isEmpty())
            m_contents.common_folder = object.value(QStringLiteral("folder")).toString();
        return;
    }
    if (type == QLatin1String("meta")) {
        close_walk();
        m_seen_meta = true;
        m_contents.closed = true;
        m_rolled_back = json_truthy(object.value(QStringLiteral("rolled_back")));
        m_contents.partly_rolled_back = !m_rolled_back
            && json_truthy(object.value(QStringLiteral("partly_rolled_back")));
        m_contents.stopped = json_truthy(object.value(QStringLiteral("stopped")));
        m_contents.error_count = object.value(QStringLiteral("error_count")).toInteger(0);
        return;
    }
    if (type == QLatin1String("undo_end")) {
        if (m_walk)
            m_walk->complete = true;
        close_walk();
        return;
    }
    const bool step_record = type == QLatin1String("rename") || type == QLatin1String("undo")
        || type == QLatin1String("undo_skipped") || type == QLatin1String("rename_failed");
    if (!step_record)
        return; // a record of a later version, or none of ours
    const QJsonValue old_path = object.value(QStringLiteral("old"));
    const QJsonValue new_path = object.value(QStringLiteral("new"));
    if (!old_path.isString() || !new_path.isString() || old_path.toString().isEmpty()
        || new_path.toString().isEmpty()) {
        if (type == QLatin1String("rename")) {
            m_contents.damaged_lines += 1;
            if (m_keep == Keep::Steps)
                m_contents.unreadable_steps.append(unreadable_step_names(bytes));
        }
        return;
    }
    if (type == QLatin1String("rename")) {
        UndoStep step{old_path.toString(), new_path.toString(), std::nullopt};
        const auto device = whole_number(object.value(QStringLiteral("dev")));
        const auto inode = whole_number(object.value(QStringLiteral("ino")));
        if (device && inode)
            step.identity = FileIdentity{*device, *inode};
        const auto size = whole_number(object.value(QStringLiteral("size")));
        const auto mtime = signed_number(object.value(QStringLiteral("mtime_ns")));
        if (size && mtime)
            step.size_time = FileSizeTime{qint64(*size), *mtime};
        add_step(std::move(step));
        return;
    }
    if (type == QLatin1String("rename_failed")) {
        step_failed(old_path.toString(), new_path.toString());
        return;
    }
    if (m_keep == Keep::Nothing) {
        m_needs_keys = true;
        return;
    }
    if (!m_walk || m_walk->scope != m_count) {
        close_walk();
        open_walk(m_seen_meta);
    }
    const qsizetype index = find_step(old_path.toString(), new_path.toString());
    if (index < 0)
        return;
    if (type == QLatin1String("undo")) {
        m_walk->lowest = m_walk->lowest < 0 ? index : std::min(m_walk->lowest, index);
        m_left.remove(index);
    } else {
        m_left.insert(index);
    }
}

// Only the step written right before can have failed: the run writes a step, then makes it.
void Reader::step_failed(const QString &old_path, const QString &new_path)
{
    const qsizetype index = m_count - 1;
    if (index < 0 || m_failed.contains(index) || old_path != m_last_old || new_path != m_last_new)
        return;
    m_failed.insert(index);
    m_contents.failed_steps += 1;
    if (!naming::is_temporary_name(new_path))
        m_contents.renames -= 1;
}

void Reader::add_step(UndoStep step)
{
    close_walk();
    m_last_old = step.old_path;
    m_last_new = step.new_path;
    note_folder(step.old_path);
    if (!naming::is_temporary_name(step.new_path))
        m_contents.renames += 1;
    m_count += 1;
    if (m_contents.step_file_present == false)
        look_for_file(step.new_path);
    if (m_keep == Keep::Keys)
        m_keys.append(step_key(step.old_path, step.new_path));
    else if (m_keep == Keep::Steps)
        m_contents.steps.append(std::move(step));
}

quint64 Reader::step_key(const QString &old_path, const QString &new_path)
{
    // Two 32-bit halves from different seeds: a mix-up of two steps' keys is out of reach.
    const auto half = [&](size_t seed) { return quint64(quint32(qHashMulti(seed, old_path, new_path))); };
    return half(0x9E3779B9u) << 32 | half(0x85EBCA6Bu);
}

// Only a file found under a step's new name can be taken back. Steps of one folder come together:
// a folder found missing is not asked again for each of its files.
void Reader::look_for_file(const QString &path)
{
    const QString folder = naming::parent_path(path);
    if (!m_missing_folder.isEmpty() && folder == m_missing_folder)
        return;
    if (QFileInfo::exists(path)) {
        m_contents.step_file_present = true;
        return;
    }
    if (!QFileInfo::exists(folder))
        m_missing_folder = folder;
}

void Reader::note_folder(const QString &path)
{
    const QString folder = naming::parent_path(path);
    if (m_folder_set && folder == m_last_folder)
        return;
    m_last_folder = folder;
    if (!m_folder_set) {
        m_contents.common_folder = folder;
        m_folder_set = true;
        return;
    }
    QString &common = m_contents.common_folder;
    while (!common.isEmpty() && folder != common
           && !(folder.startsWith(common) && (common.endsWith(u'/') || common.endsWith(u'\\')
                                              || folder.at(common.size()) == u'/' || folder.at(common.size()) == u'\\'))) {
        const QString parent = naming::parent_path(common);
        common = parent == common ? QString() : parent;
    }
}

// The step a progress record names, searched from where the walk stands downwards (a walk goes
// from the last step to the first), then above it.
qsizetype Reader::find_step(const QString &old_path, const QString &new_path)
{
    const UndoStepList &steps = m_contents.steps;
    const qsizetype scope = m_walk->scope;
    const qsizetype start = m_walk->cursor < 0 ? scope - 1 : m_walk->cursor;
    const quint64 key = m_keep == Keep::Keys ? step_key(old_path, new_path) : 0;
    const auto matches = [&](qsizetype i) {
        if (m_keep == Keep::Keys)
            return m_keys.at(i) == key;
        return steps.at(i).old_path == old_path && steps.at(i).new_path == new_path;
    };
    for (qsizetype i = std::min(start, scope - 1); i >= 0; --i) {
        if (matches(i))
            return m_walk->cursor = i;
    }
    for (qsizetype i = scope - 1; i > start; --i) {
        if (matches(i))
            return m_walk->cursor = i;
    }
    return -1;
}

void Reader::open_walk(bool is_undo)
{
    Walk walk;
    walk.scope = m_count;
    walk.is_undo = is_undo;
    m_walk = walk;
}

void Reader::close_walk()
{
    if (!m_walk)
        return;
    if (m_walk->is_undo)
        m_contents.undo_ran = true;
    else
        m_rollback_walked = true;
    if (m_walk->lowest >= 0 || m_walk->complete)
        m_walks.append(*m_walk);
    m_walk.reset();
}

void Reader::finish()
{
    close_walk();
    settle_damaged(false);
    m_contents.rolled_back = m_rolled_back;

    const qsizetype count = m_count;
    m_contents.step_count = count;
    m_contents.remaining.clear();
    m_contents.remaining_count = 0;
    if (m_walks.isEmpty() && m_left.isEmpty() && m_failed.isEmpty()) {
        // No walk touched the log: every step remains, unless the run rolled itself back.
        if (!m_rolled_back) {
            m_contents.remaining_count = count;
            if (m_keep == Keep::Steps)
                m_contents.remaining = m_contents.steps;
        }
    } else {
        count_remaining();
    }
    settle_state();
}

void Reader::count_remaining()
{
    // Steps after the lowest one a walk reached are reversed; so is the lowest itself once the walk
    // came to its end (before that its reversal may not have been made). Steps a walk left renamed
    // stay. Counted with a running sum so that many walks cost no more than one.
    const qsizetype count = m_count;
    QList<qint32> starts(count + 1, 0);
    for (const Walk &walk : std::as_const(m_walks)) {
        const qsizetype from = walk.lowest < 0 ? 0 : (walk.complete ? walk.lowest : walk.lowest + 1);
        if (from < walk.scope) {
            starts[from] += 1;
            starts[walk.scope] -= 1;
        }
    }
    if (!m_rolled_back) {
        qint32 covering = 0;
        for (qsizetype i = 0; i < count; ++i) {
            covering += starts.at(i);
            if (m_failed.contains(i))
                continue;
            if (covering <= 0 || m_left.contains(i)) {
                m_contents.remaining_count += 1;
                if (m_keep == Keep::Steps)
                    m_contents.remaining.append(m_contents.steps.at(i));
            }
        }
    }
}

void Reader::settle_state()
{
    if (m_contents.damaged_lines > 0)
        m_contents.state = UndoLogState::Damaged;
    else if (m_contents.undo_ran)
        m_contents.state
            = m_contents.remaining_count == 0 ? UndoLogState::Undone : UndoLogState::PartlyUndone;
    else if (m_rolled_back)
        m_contents.state = UndoLogState::RolledBack;
    else if (m_contents.partly_rolled_back)
        m_contents.state = UndoLogState::PartlyRolledBack;
    else if (m_rollback_walked && !m_contents.stopped) {
        // The run's rollback walked the log, though its closing record does not say so (the run
        // ended before writing it, or could not write it): the steps tell how far it got.
        m_contents.rolled_back = m_contents.remaining_count == 0;
        m_contents.partly_rolled_back = !m_contents.rolled_back;
        m_contents.state = m_contents.rolled_back ? UndoLogState::RolledBack : UndoLogState::PartlyRolledBack;
    }
    else if (m_contents.stopped || !m_contents.closed)
        m_contents.state = UndoLogState::Stopped;
    else if (m_contents.error_count > 0)
        m_contents.state = UndoLogState::Failed;
    else
        m_contents.state = UndoLogState::Completed;
}

// The English key of a state: stored in JSON as it is, and the source text of its translation.
const char *undo_log_state_key(UndoLogState state)
{
    switch (state) {
    case UndoLogState::Completed: return QT_TRANSLATE_NOOP("RunHistory", "completed");
    case UndoLogState::Failed: return QT_TRANSLATE_NOOP("RunHistory", "failed");
    case UndoLogState::Stopped: return QT_TRANSLATE_NOOP("RunHistory", "stopped");
    case UndoLogState::RolledBack: return QT_TRANSLATE_NOOP("RunHistory", "rolled back");
    case UndoLogState::PartlyRolledBack: return QT_TRANSLATE_NOOP("RunHistory", "partly rolled back");
    case UndoLogState::Undone: return QT_TRANSLATE_NOOP("RunHistory", "undone");
    case UndoLogState::PartlyUndone: return QT_TRANSLATE_NOOP("RunHistory", "partly undone");
    case UndoLogState::Damaged: return QT_TRANSLATE_NOOP("RunHistory", "damaged");
    case UndoLogState::Running: return QT_TRANSLATE_NOOP("RunHistory", "running");
    }
    return nullptr;
}

} // namespace

QString undo_log_state_text(UndoLogState state)
{
    const char *key = undo_log_state_key(state);
    return key ? QString::fromLatin1(key) : QString();
}

QString undo_log_state_display(UndoLogState state)
{
    const char *key = undo_log_state_key(state);
    return key ? QCoreApplication::translate("RunHistory", key) : QString();
}

namespace {

// Reads the log line by line into `contents`; false when the walk needs the log read again with keys.
bool read_lines(QFile &file, UndoLogContents &contents, Keep keep, bool look_for_files)
{
    Reader reader(contents, keep);
    if (look_for_files)
        contents.step_file_present = false;
    // One buffer for every line: readLine(kLongestLine) would allocate that much for each line.
    QByteArray buffer(kLongestLine + 1, Qt::Uninitialized);
    const auto read_line = [&file, &buffer]() -> std::optional<QByteArray> {
        const qint64 length = file.readLine(buffer.data(), buffer.size());
        if (length < 0)
            return std::nullopt;
        return QByteArray(buffer.constData(), length);
    };
    while (!file.atEnd()) {
        const std::optional<QByteArray> line = read_line();
        if (!line)
            break;
        if (!line->endsWith('\n') && !file.atEnd()) {
            // Far too long for a record: skip the rest of it without holding it.
            while (!file.atEnd()) {
                const std::optional<QByteArray> rest = read_line();
                if (!rest || rest->isEmpty() || rest->endsWith('\n'))
                    break;
            }
            reader.overlong_line();
            continue;
        }
        reader.line(*line, line->endsWith('\n'));
        if (reader.needs_keys())
            return false;
    }
    if (file.error() != QFileDevice::NoError) {
        contents.read_error = file.errorString();
        return true;
    }
    reader.finish();
    contents.readable = true;
    return true;
}

UndoLogContents read_log_keeping(const QString &path, bool keep_steps, bool look_for_files = false)
{
    UndoLogContents contents;
    if (path.isEmpty())
        return contents;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        contents.read_error = !info.exists() ? QCoreApplication::translate("Log", "file not found")
            : info.isFile()                  ? file.errorString()
                                             : QCoreApplication::translate("Log", "not a regular file");
        return contents;
    }
    if (!read_lines(file, contents, keep_steps ? Keep::Steps : Keep::Nothing, look_for_files)) {
        // A walk touched this log: counting what it reversed takes a key per step.
        contents = UndoLogContents();
        if (!file.seek(0)) {
            contents.read_error = file.errorString();
            return contents;
        }
        read_lines(file, contents, Keep::Keys, look_for_files);
    }
    if (contents.readable && !contents.started.isValid())
        contents.started = engine::undo_log_name_stamp(info.fileName()).first;
    return contents;
}

} // namespace

UndoLogContents UndoLogManager::read_log(const QString &path)
{
    return read_log_keeping(path, true);
}

UndoLogContents UndoLogManager::read_log_summary(const QString &path, bool look_for_files)
{
    return read_log_keeping(path, false, look_for_files);
}
