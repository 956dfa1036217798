#include "engine/executor.h"

#include "naming/rules.h"
#include "engine/safe_rename.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>

namespace {

QString name_of(const QString &path)
{
    return naming::base_name(path);
}

// A path is taken when anything is there, a dangling link included.
bool path_taken(const QString &path)
{
    return path_status(path).exists();
}

// One call of execute_ops: the pending operations, who waits for which name, and the counters.
class Execution
{
public:
    Execution(ExecutorReport &report, const ExecutorOptions &options, QList<RenameOp> &ops, int total_files)
        : m_report(report)
        , m_options(options)
        , m_ops(ops)
        , m_total(total_files)
    {
    }

    ExecutionResult run(int no_action_count);

private:
    static QString norm(const QString &path) { return naming::norm_path(path); }
    bool cancel_requested() const { return m_report.stop_requested(); }
    void log(const LogEvent &event) const { m_report.log(event); }
    void error(const LogEvent &event);
    // An error of one file's step: also kept as the run's first failure when it is the first.
    void step_error(
        const LogEvent &event, const QString &file, StepFailureKind kind, const QString &reason = {});
    // A rename of `src` failed: the error of the file, or, when its folder takes no rename at all
    // (a read-only disk, a write-protected folder), one error for the folder and a stop.
    void rename_failed(const QString &src, const LogEvent &file_error);
    void report_progress() const;

    bool is_pending_source(const QString &key) const { return m_op_of.contains(key); }
    // A file outside the plan holds the operation's target.
    bool target_taken_outside(int op) const;
    // The target a follower gets when its leader's target is `leader_dst`.
    QString follower_target(int follower, int leader, const QString &leader_dst) const;
    // A free "__DUP" name for the operation under which every follower's name is free too.
    std::optional<QString> resolve_unit(int op);
    // A unit begun and not yet complete is open; a stop waits until none is.
    QString unit_of(int op) const;
    void start_unit(int op);
    // false while a stop waits for the open units: the operation belongs to none of them
    bool may_run(const QString &key);
    bool is_blocked(int op) const { return !m_ops[op].dst.isEmpty() && is_pending_source(m_dst_norm[op]); }
    int leader_of(int op) const;
    bool waits_for_leader(int op) const;
    // false when the operation does not run now: it waits, or stays because its leader moved nothing
    bool follow_leader(const QString &key, int op);
    void reserve(const QString &name);
    void release(const QString &name);
    void add_pending(const QString &key, int op);
    void remove_pending(const QString &key);

    // false when the step could not be written to the undo log; the run then stops
    bool log_step(const UndoStep &step);
    // Renames with the file's stamps right before and right after, for the cache.
    bool rename_stamped(const QString &src, const QString &dst, QString *failure, StampedRename *stamped);
    // The file at the operation's source, when it is still the one planned for; else an error.
    std::optional<PathStatus> planned_source(const RenameOp &op);
    void step_made(const UndoStep &step, const StampedRename &stamped);
    // false when a stop was requested
    bool drain_ready_queue();
    void run_operation(const QString &key);
    // The disk finds the file under its new name already (only the case changes, on a disk that
    // ignores case): it moves to a temporary name and from there to its new one.
    void rename_through_temp(const QString &key, const PathStatus &source);
    void log_renamed(const RenameOp &op) const;
    void finish(const QString &key);
    void break_cycle();
    ExecutionResult result() const;

    ExecutorReport &m_report;
    const ExecutorOptions &m_options;
    QList<RenameOp> &m_ops;
    const int m_total;

    QList<QString> m_dst_norm;               // normalised dst of each operation
    QList<QString> m_planned_stem;           // stem of each operation's target as planned
    QList<bool> m_finished;                  // the operation has left the pending map
    QList<bool> m_moved;                     // the operation renamed its file to its target
    QHash<QString, int> m_index_of_id;       // operation id -> operation, for the steps that follow one
    QHash<QString, int> m_op_of;             // pending source key -> operation
    QHash<QString, qint64> m_order_of;       // pending source key -> position in pending order
    std::map<qint64, QString> m_order;       // pending order
    qint64 m_next_order = 0;
    // Pending sources and targets, counted because one name can be both (a chain) or the target of two.
    QHash<QString, int> m_reserved_count;
    QSet<QString> m_reserved;                // the same, as handed to the name finders
    QHash<QString, QStringList> m_waiting;   // name -> keys of operations waiting for it
    std::deque<QString> m_ready;
    QSet<QString> m_counted_ids;
    QHash<int, QList<int>> m_followers_of; // operation -> the operations that follow it
    QHash<QString, int> m_unit_left; // unit -> its operations still pending
    QSet<QString> m_open_units; // units begun and not complete
    bool m_stopping = false; // a stop was requested: no new unit begins
    std::deque<QString> m_deferred; // ready operations of units a stop keeps from beginning

    // A step could not be recorded, or a folder refuses renames: nothing more is renamed.
    bool m_halted = false;
    mutable CaseAliases m_aliases;
    int m_done = 0;
    int m_errors = 0;
    int m_renamed = 0;
    QStringList m_error_messages;
    std::optional<StepFailure> m_first_failure;
};

void Execution::error(const LogEvent &event)
{
    log(event);
    ++m_errors;
    m_error_messages.append(event.text());
}

void Execution::step_error(
    const LogEvent &event, const QString &file, StepFailureKind kind, const QString &reason)
{
    if (!m_first_failure)
        m_first_failure = StepFailure { file, kind, reason };
    error(event);
}

void Execution::rename_failed(const QString &src, const LogEvent &file_error)
{
    const QString folder = naming::parent_path(src);
    const std::optional<QString> refusal = folder_refuses_renames(folder);
    if (!refusal)
        return step_error(file_error, file_error.values.value(0), StepFailureKind::RenameFailed,
            file_error.values.value(1));
    // Every other file there would fail alike: one line, and the run stops (and rolls back).
    error({ LogKind::Error,
        QT_TRANSLATE_NOOP("Log", "Error: files in %1 cannot be renamed (%2); the run stops here."),
        { QDir::toNativeSeparators(folder), *refusal }, -1, log_stamp_now() });
    m_halted = true;
}

void Execution::report_progress() const
{
    m_report.files_done(std::min(m_done, m_total), m_total);
}

void Execution::reserve(const QString &name)
{
    if (m_reserved_count[name]++ == 0)
        m_reserved.insert(name);
}

void Execution::release(const QString &name)
{
    auto it = m_reserved_count.find(name);
    if (it == m_reserved_count.end())
        return;
    if (--it.value() <= 0) {
        m_reserved_count.erase(it);
        m_reserved.remove(name);
    }
}

void Execution::add_pending(const QString &key, int op)
{
    if (m_op_of.contains(key)) { // a second operation on the same file replaces the first
        m_op_of[key] = op;
        return;
    }
    m_op_of.insert(key, op);
    m_order_of.insert(key, m_next_order);
    m_order.emplace(m_next_order++, key);
    reserve(key);
}

void Execution::remove_pending(const QString &key)
{
    m_op_of.remove(key);
    const auto order = m_order_of.find(key);
    if (order != m_order_of.end()) {
        m_order.erase(order.value());
        m_order_of.erase(order);
    }
    release(key);
}

ExecutionResult Execution::result() const
{
    ExecutionResult result;
    result.success = m_errors == 0;
    result.processed_count = m_renamed;
    result.error_count = m_errors;
    result.error_messages = m_error_messages;
    result.first_failure = m_first_failure;
    return result;
}

ExecutionResult Execution::run(int no_action_count)
{
    m_done = no_action_count;
    m_dst_norm.resize(m_ops.size());
    m_planned_stem.resize(m_ops.size());
    m_finished.fill(false, m_ops.size());
    m_moved.fill(false, m_ops.size());
    for (int i = 0; i < m_ops.size(); ++i) {
        RenameOp &op = m_ops[i];
        if (!m_index_of_id.contains(op.id))
            m_index_of_id.insert(op.id, i);
        m_planned_stem[i] = naming::split_ext(name_of(op.dst)).first;
        if (op.src.isEmpty()) {
            m_finished[i] = true;
            if (!m_counted_ids.contains(op.id)) {
                m_counted_ids.insert(op.id);
                ++m_done;
            }
            continue;
        }
        add_pending(norm(op.src), i);
        ++m_unit_left[unit_of(i)];
        if (!op.dst.isEmpty()) {
            m_dst_norm[i] = norm(op.dst);
            reserve(m_dst_norm[i]);
        }
    }
    m_done = std::min(m_done, m_total);
    report_progress();
    for (int i = 0; i < m_ops.size(); ++i) {
        const int leader = leader_of(i);
        if (leader >= 0 && !m_finished[i])
            m_followers_of[leader].append(i);
    }

    for (const auto &[order, key] : m_order) {
        const int op = m_op_of.value(key);
        if (!m_ops[op].dst.isEmpty())
            m_waiting[m_dst_norm[op]].append(key);
    }
    for (const auto &[order, key] : m_order) {
        if (!is_blocked(m_op_of.value(key)))
            m_ready.push_back(key);
    }

    while (!m_op_of.isEmpty() && !m_halted) {
        if (!m_stopping && cancel_requested())
            m_stopping = true;
        // A stop ends the run once the units begun are complete: a photo never parts from its
        // sidecar, nor a Live Photo's still from its video.
        if (m_stopping && m_open_units.isEmpty()) {
            ExecutionResult stopped = result();
            stopped.success = false;
            stopped.stopped = true;
            return stopped;
        }
        drain_ready_queue();
        if (m_op_of.isEmpty() || m_halted)
            break;
        if (!m_ready.empty())
            continue;
        if (m_stopping && !m_open_units.isEmpty() && !m_deferred.empty()) {
            // An open unit waits for a name that a unit not begun still holds: that one goes too.
            const QString key = m_deferred.front();
            m_deferred.pop_front();
            if (is_pending_source(key))
                start_unit(m_op_of.value(key));
            m_ready.push_back(key);
            continue;
        }
        if (m_stopping && m_open_units.isEmpty())
            continue;
        break_cycle();
    }
    return result();
}

bool Execution::drain_ready_queue()
{
    while (!m_ready.empty() && !m_halted) {
        const QString key = m_ready.front();
        m_ready.pop_front();
        if (!is_pending_source(key))
            continue;
        if (!m_stopping && cancel_requested())
            m_stopping = true;
        if (!may_run(key)) {
            m_deferred.push_back(key);
            continue;
        }
        run_operation(key);
    }
    return true;
}

QString Execution::unit_of(int op) const
{
    const RenameOp &step = m_ops[op];
    if (!step.unit.isEmpty())
        return step.unit;
    return step.follows.isEmpty() ? step.id : step.follows;
}

void Execution::start_unit(int op)
{
    const QString unit = unit_of(op);
    if (m_unit_left.value(unit) > 0)
        m_open_units.insert(unit);
}

bool Execution::may_run(const QString &key)
{
    const int op = m_op_of.value(key);
    if (!m_stopping) {
        start_unit(op);
        return true;
    }
    return m_open_units.contains(unit_of(op));
}

bool Execution::target_taken_outside(int op) const
{
    return !m_ops[op].dst.isEmpty() && path_taken(m_ops[op].dst) && !is_pending_source(m_dst_norm[op])
        && !m_aliases.is_alias(m_ops[op].src, m_ops[op].dst);
}

QString Execution::follower_target(int follower, int leader, const QString &leader_dst) const
{
    const QString &planned = m_planned_stem[leader];
    const QString name = name_of(m_ops[follower].dst);
    if (!name.startsWith(planned))
        return m_ops[follower].dst;
    return naming::join_path(naming::parent_path(m_ops[follower].dst),
        naming::split_ext(name_of(leader_dst)).first + name.mid(planned.size()));
}

std::optional<QString> Execution::resolve_unit(int op)
{
    QSet<QString> refused = m_reserved;
    const QList<int> followers = m_followers_of.value(op);
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const std::optional<QString> candidate
            = naming::resolve_conflict_dst(m_ops[op].dst, refused, m_options.conflict_policy);
        if (!candidate || candidate->isEmpty())
            return std::nullopt;
        const bool followers_free = std::all_of(followers.cbegin(), followers.cend(), [&](int follower) {
            if (m_finished[follower])
                return true;
            const QString target = follower_target(follower, op, *candidate);
            const QString target_norm = norm(target);
            const bool reserved_elsewhere
                = m_reserved.contains(target_norm) && target_norm != m_dst_norm[follower];
            return !reserved_elsewhere
                && (!path_taken(target) || is_pending_source(target_norm)
                    || m_aliases.is_alias(m_ops[follower].src, target));
        });
        if (followers_free)
            return candidate;
        refused.insert(norm(*candidate));
    }
    return std::nullopt;
}

void Execution::run_operation(const QString &key)
{
    const int index = m_op_of.value(key);
    RenameOp &op = m_ops[index];
    if (op.src.isEmpty() || op.dst.isEmpty())
        return finish(key);
    if (!op.follows.isEmpty() && !follow_leader(key, index))
        return;
    const std::optional<PathStatus> source = planned_source(op);
    if (!source)
        return finish(key);
    const QList<int> followers = m_followers_of.value(index);
    const bool unit_taken = std::any_of(followers.cbegin(), followers.cend(),
        [this](int follower) { return !m_finished[follower] && target_taken_outside(follower); });
    if (target_taken_outside(index) || unit_taken) {
        // A file outside the plan holds the name, or a sidecar's: the file and its sidecars move
        // to the first "__DUP" name free for all of them.
        const std::optional<QString> resolved = resolve_unit(index);
        if (!resolved || resolved->isEmpty()) {
            error({ LogKind::Error,
                QT_TRANSLATE_NOOP("Log", "Error: destination already exists, cannot proceed: %1 -> %2"),
                { name_of(op.src), name_of(op.dst) }, -1, log_stamp_now() });
            return finish(key);
        }
        log({ LogKind::Warning,
            QT_TRANSLATE_NOOP("Log", "⚠️ Destination exists, auto-resolved: %1 -> %2"),
            { name_of(op.dst), name_of(*resolved) }, -1, log_stamp_now() });
        release(m_dst_norm[index]);
        op.dst = *resolved;
        m_dst_norm[index] = norm(op.dst);
        reserve(m_dst_norm[index]);
    } else if (m_aliases.is_alias(op.src, op.dst)) {
        return rename_through_temp(key, *source);
    }
    const UndoStep step{op.src, op.dst, source->identity.known() ? std::optional(source->identity) : std::nullopt};
    if (!log_step(step))
        return finish(key);
    QString failure;
    StampedRename stamped;
    if (rename_stamped(op.src, op.dst, &failure, &stamped)) {
        step_made(step, stamped);
        log_renamed(op);
        ++m_renamed;
        m_moved[index] = true;
    } else {
        rename_failed(op.src,
            { LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: failed to rename file %1: %2"),
                { name_of(op.src), failure }, -1, log_stamp_now() });
    }
    finish(key);
}

void Execution::rename_through_temp(const QString &key, const PathStatus &source)
{
    const int index = m_op_of.value(key);
    RenameOp &op = m_ops[index];
    const QString temp = engine::_make_temp_path(op.src, m_reserved);
    const auto identity = [](const PathStatus &status) {
        return status.identity.known() ? std::optional(status.identity) : std::nullopt;
    };
    // Two steps, each logged before it is made like any other, so that undo and rollback
    // reverse both.
    const UndoStep park { op.src, temp, identity(source) };
    if (!log_step(park))
        return finish(key);
    QString failure;
    StampedRename stamped;
    if (!rename_stamped(op.src, temp, &failure, &stamped)) {
        rename_failed(op.src,
            { LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: failed to temp-rename file %1: %2"),
                { name_of(op.src), failure }, -1, log_stamp_now() });
        return finish(key);
    }
    step_made(park, stamped);
    log({ LogKind::Detail, QT_TRANSLATE_NOOP("Log", "Temp rename: %1 -> %2"),
        { name_of(op.src), name_of(temp) }, -1, log_stamp_now() });
    const PathStatus parked = path_status(temp);
    const UndoStep step { temp, op.dst, parked.exists() ? identity(parked) : identity(source) };
    if (!log_step(step))
        return finish(key);
    if (!rename_stamped(temp, op.dst, &failure, &stamped)) {
        rename_failed(temp,
            { LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: failed to rename file %1: %2"),
                { name_of(temp), failure }, -1, log_stamp_now() });
        return finish(key);
    }
    step_made(step, stamped);
    log_renamed(op);
    ++m_renamed;
    m_moved[index] = true;
    finish(key);
}

void Execution::log_renamed(const RenameOp &op) const
{
    if (op.index_string.isEmpty())
        log({ LogKind::Detail, QT_TRANSLATE_NOOP("Log", "Renamed: %1 -> %2"),
            { name_of(op.src), name_of(op.dst) } });
    else
        log({ LogKind::Detail, QT_TRANSLATE_NOOP("Log", "Renamed [index %1]: %2 -> %3"),
            { op.index_string, name_of(op.src), name_of(op.dst) } });
}

std::optional<PathStatus> Execution::planned_source(const RenameOp &op)
{
    const PathStatus source = path_status(op.src);
    if (!source.exists()) {
        step_error({ LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: file not found: %1"),
                       { name_of(op.src) }, -1, log_stamp_now() },
            name_of(op.src), StepFailureKind::Missing);
        return std::nullopt;
    }
    // A folder or another file put in its place after the preview is never renamed as the photo.
    const bool same_file = (op.src_device == 0 && op.src_inode == 0)
        || source.identity == FileIdentity{op.src_device, op.src_inode};
    if (!source.movable() || !same_file) {
        step_error({ LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: changed since preview: %1"),
                       { name_of(op.src) }, -1, log_stamp_now() },
            name_of(op.src), StepFailureKind::Changed);
        return std::nullopt;
    }
    return source;
}

void Execution::step_made(const UndoStep &step, const StampedRename &stamped)
{
    m_report.step_made(step, stamped);
}

bool Execution::rename_stamped(
    const QString &src, const QString &dst, QString *failure, StampedRename *stamped)
{
    stamped->from = src;
    stamped->to = dst;
    stamped->before = m_options.stamp_steps ? file_stamp(src) : std::nullopt;
    return safe_rename(src, dst, failure, m_options.stamp_steps ? &stamped->after : nullptr);
}

bool Execution::log_step(const UndoStep &step)
{
    QString failure;
    if (m_report.write_step(step, &failure))
        return true;
    error({ LogKind::Error, QT_TRANSLATE_NOOP("Log", "Warning: failed to write undo log: %1"), { failure } });
    m_halted = true;
    return false;
}

void Execution::finish(const QString &key)
{
    const int index = m_op_of.value(key, -1);
    if (index < 0)
        return;
    const RenameOp &op = m_ops[index];
    m_finished[index] = true;
    remove_pending(key);
    const QString unit = unit_of(index);
    if (--m_unit_left[unit] <= 0) {
        m_unit_left.remove(unit);
        m_open_units.remove(unit);
    }
    if (!op.dst.isEmpty())
        release(m_dst_norm[index]);
    // Operations waiting for this file's name may go now.
    for (const QString &waiting : m_waiting.take(key)) {
        const auto it = m_op_of.constFind(waiting);
        if (it != m_op_of.constEnd() && !is_blocked(it.value()))
            m_ready.push_back(waiting);
    }
    if (!m_counted_ids.contains(op.id)) {
        m_counted_ids.insert(op.id);
        ++m_done;
    }
    report_progress();
}

int Execution::leader_of(int op) const
{
    const QString &follows = m_ops[op].follows;
    if (follows.isEmpty())
        return -1;
    const int leader = m_index_of_id.value(follows, -1);
    return leader == op ? -1 : leader;
}

bool Execution::waits_for_leader(int op) const
{
    const int leader = leader_of(op);
    return leader >= 0 && !m_finished[leader];
}

bool Execution::follow_leader(const QString &key, int index)
{
    const int leader = leader_of(index);
    if (leader < 0)
        return true;
    RenameOp &op = m_ops[index];
    const RenameOp &lead = m_ops[leader];
    if (!m_finished[leader]) {
        m_waiting[norm(lead.src)].append(key);
        return false;
    }
    if (!m_moved[leader]) {
        // Its file kept its name, so this one keeps its own and the two still match.
        log({ LogKind::Detail, QT_TRANSLATE_NOOP("Log", "Kept: %1 (%2 was not renamed)"),
            { name_of(op.src), name_of(lead.src) } });
        finish(key);
        return false;
    }
    const QString &planned = m_planned_stem[leader];
    const QString final_stem = naming::split_ext(name_of(lead.dst)).first;
    const QString name = name_of(op.dst);
    if (final_stem == planned || !name.startsWith(planned))
        return true;
    release(m_dst_norm[index]);
    op.dst = naming::join_path(naming::parent_path(op.dst), final_stem + name.mid(planned.size()));
    m_dst_norm[index] = norm(op.dst);
    reserve(m_dst_norm[index]);
    if (is_blocked(index)) {
        m_waiting[m_dst_norm[index]].append(key);
        return false;
    }
    return true;
}

void Execution::break_cycle()
{
    // Every pending operation waits for a name another one still holds: park the first one that
    // does not merely wait for the step it follows.
    QString key = m_order.begin()->second;
    for (const auto &[order, candidate] : m_order) {
        if (!waits_for_leader(m_op_of.value(candidate))) {
            key = candidate;
            break;
        }
    }
    const int index = m_op_of.value(key);
    RenameOp &op = m_ops[index];
    if (op.src.isEmpty())
        return finish(key);
    const std::optional<PathStatus> source = planned_source(op);
    if (!source)
        return finish(key);

    const QString temp = engine::_make_temp_path(op.src, m_reserved);
    const UndoStep step{op.src, temp, source->identity.known() ? std::optional(source->identity) : std::nullopt};
    if (!log_step(step))
        return finish(key);
    start_unit(index);
    QString failure;
    StampedRename stamped;
    if (!rename_stamped(op.src, temp, &failure, &stamped)) {
        rename_failed(op.src,
            { LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: failed to temp-rename file %1: %2"),
                { name_of(op.src), failure }, -1, log_stamp_now() });
        return finish(key);
    }
    step_made(step, stamped);
    log({ LogKind::Detail, QT_TRANSLATE_NOOP("Log", "Temp rename: %1 -> %2"),
        { name_of(op.src), name_of(temp) }, -1, log_stamp_now() });

    op.src = temp;
    const QString temp_key = norm(temp);
    remove_pending(key);
    add_pending(temp_key, index);
    m_waiting[temp_key] = QStringList();
    if (!op.dst.isEmpty()) {
        QStringList &waiting_for_target = m_waiting[m_dst_norm[index]];
        std::replace(waiting_for_target.begin(), waiting_for_target.end(), key, temp_key);
    }
    for (const QString &waiting : m_waiting.take(key)) {
        if (is_pending_source(waiting))
            m_ready.push_back(waiting);
    }
    if (!is_blocked(index))
        m_ready.push_back(temp_key);
}

} // namespace

RenameExecutor::RenameExecutor(ExecutorReport &report, ExecutorOptions options)
    : m_report(report)
    , m_options(std::move(options))
{
}

ExecutionResult RenameExecutor::execute_ops(QList<RenameOp> &ops, int total_files, int no_action_count)
{
    if (total_files <= 0) {
        m_report.files_done(0, 0);
        return ExecutionResult();
    }
    Execution execution(m_report, m_options, ops, total_files);
    return execution.run(no_action_count);
}

namespace engine {

QString _make_temp_path(const QString &src_path, const QSet<QString> &reserved_norms)
{
    const QString folder = naming::parent_path(src_path);
    const QString extension = naming::split_ext(naming::base_name(src_path)).second;
    qint64 last = 0;
    for (;;) {
        qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
        now = std::max(now, last + 1); // a coarse clock must not offer the same name twice
        last = now;
        const QString name
            = QString::fromLatin1(naming::TEMPORARY_NAME_PREFIX) + QString::number(now) + extension;
        const QString candidate = naming::join_path(folder, name);
        if (!reserved_norms.contains(naming::norm_path(candidate)) && !path_taken(candidate))
            return candidate;
    }
}

} // namespace engine
