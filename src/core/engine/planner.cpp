#include "engine/planner.h"

#include "engine/safe_rename.h"
#include "naming/rules.h"
#include "naming/shot_units.h"
#include "selection/media_formats.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

#if defined(Q_OS_UNIX)
#include <climits>
#include <unistd.h>
#endif

namespace {

bool is_folder_date_unit(const FileInfoList &unit)
{
    return std::all_of(
        unit.cbegin(), unit.cend(), [](const FileInfoPtr &m) { return m->is_folder_date_fallback; });
}

} // namespace

const QString kNameTooLong
    = QStringLiteral(QT_TRANSLATE_NOOP("Skip", "new name too long for the file system"));
const QString kUnitNameTooLong = QStringLiteral(
    QT_TRANSLATE_NOOP("Skip", "a file that moves with it has a new name too long for the file system"));

qsizetype longest_name_bytes(const QString &folder)
{
#if defined(Q_OS_UNIX)
    const long limit = ::pathconf(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                                  _PC_NAME_MAX);
    if (limit > 0)
        return limit;
#ifdef NAME_MAX
    return NAME_MAX;
#endif
#endif
    Q_UNUSED(folder);
    return 255;
}

RenamePlanner::RenamePlanner(
    LogCallback log_cb, StopTest stop_test, PathNormaliser norm_path, ConflictResolver resolve_conflict)
    : m_log_cb(std::move(log_cb))
    , m_stop_test(std::move(stop_test))
    , m_norm_path(norm_path ? std::move(norm_path)
                            : PathNormaliser([](const QString &p) { return naming::norm_path(p); }))
    , m_resolve_conflict(std::move(resolve_conflict))
{
}

void RenamePlanner::log(const LogEvent &event) const
{
    if (m_log_cb)
        m_log_cb(event);
}

std::optional<RenamePlan> RenamePlanner::build_ops(const FileInfoList &unique_files_with_metadata,
                                                   int daily_index_digits,
                                                   const NameBuilder &generate_new_filename)
{
    RenamePlan plan;
    // At most one step per record; reserved once instead of grown (and over-grown) step by step.
    plan.ops.reserve(unique_files_with_metadata.size());
    m_index_texts.clear();
    m_skipped.clear();
    m_sidecars = SidecarFinder();
    for (auto listing = m_sidecar_listings.begin(); listing != m_sidecar_listings.end(); ++listing)
        m_sidecars.take_listing(listing.key(), std::move(listing.value()));
    m_sidecar_listings.clear();

    QList<FileInfoList> real_units;
    QList<FileInfoList> folder_units;
    std::optional<QString> current_day;
    int next_shot = 0;
    // The records come sorted by capture time, so each day's records follow one another. A raw
    // file and its still, and a Live Photo's still and video, share one index: the units are made
    // a day at a time, so a large library never holds the units of every day at once.
    const FileInfoList &records = unique_files_with_metadata;
    for (qsizetype day_start = 0, day_end = 0; day_start < records.size(); day_start = day_end) {
        day_end = day_start + 1;
        while (day_end < records.size()
            && records.at(day_end)->capture_time.date() == records.at(day_start)->capture_time.date())
            ++day_end;
        QList<FileInfoList> units
            = naming::build_shot_units(records.mid(day_start, day_end - day_start), shot_role_of_extension);
        for (FileInfoList &unit_slot : units) {
            if (stop_requested())
                return std::nullopt;
            // Taken out of the list, so that each day's units go once planned.
            const FileInfoList unit = std::exchange(unit_slot, FileInfoList());
            if (unit.isEmpty())
                continue;
            if (unit.size() > 1) {
                const int shot = next_shot++;
                for (const FileInfoPtr &member : unit)
                    plan.shot_of.insert(member.get(), shot);
            }
            const QString day = capture_day_text(*unit.first());
            if (!current_day || *current_day != day) {
                if (current_day) {
                    if (!plan_day(*current_day, real_units, folder_units, daily_index_digits,
                            generate_new_filename, plan))
                        return std::nullopt;
                } else {
                    log({});
                }
                current_day = day;
                log({ LogKind::Progress, QT_TRANSLATE_NOOP("Log", "Processing date: %1"), { day } });
            }
            (is_folder_date_unit(unit) ? folder_units : real_units).append(unit);
        }
    }
    if (current_day
        && !plan_day(*current_day, real_units, folder_units, daily_index_digits, generate_new_filename, plan))
        return std::nullopt;
    settle_taken_targets(plan.ops);

    // Sidecars that move are files of the run too: they count in its totals.
    const auto sidecar_steps = std::count_if(
        plan.ops.cbegin(), plan.ops.cend(), [](const RenameOp &op) { return !op.follows.isEmpty(); });
    plan.total_files = static_cast<int>(unique_files_with_metadata.size() + sidecar_steps);
    plan.no_action_count = std::max(0, plan.total_files - static_cast<int>(plan.ops.size()));
    m_index_texts.clear();
    plan.skipped = m_skipped;
    return plan;
}

bool RenamePlanner::plan_day(const QString &day, QList<FileInfoList> &real_units,
    QList<FileInfoList> &folder_units, int digits, const NameBuilder &generate_new_filename, RenamePlan &plan)
{
    QList<RenameOp> &ops = plan.ops;
    // Files dated by their folder are numbered in a block after the day's real captures.
    const auto number_units = [&](const QList<FileInfoList> &list, long long index) -> std::optional<long long> {
        for (const FileInfoList &unit : list) {
            // Every day counts from the same numbers: their texts are made once and shared.
            auto known = m_index_texts.constFind(index);
            if (known == m_index_texts.cend())
                known = m_index_texts.insert(index, naming::format_daily_index(index, digits));
            if (!plan_unit(unit, index, *known, generate_new_filename, ops))
                return std::nullopt;
            ++index;
        }
        return index;
    };
    const auto after_real = number_units(real_units, 1);
    if (!after_real)
        return false;
    const long long highest_real = *after_real - 1;
    const long long fallback_start = naming::compute_fallback_start_index(highest_real, digits, 100);
    const auto after_fallback = number_units(folder_units, fallback_start);
    if (!after_fallback)
        return false;
    const long long highest = folder_units.isEmpty() ? highest_real : *after_fallback - 1;
    const int needed = static_cast<int>(QString::number(highest).size());
    if (needed > std::max(1, digits)) {
        const QString shown = day.size() == 8 && !day.contains(u'-')
            ? day.left(4) + u'-' + day.mid(4, 2) + u'-' + day.right(2)
            : day;
        plan.index_overflows.append({ shown, highest, needed });
    }
    real_units.clear();
    folder_units.clear();
    return true;
}

bool RenamePlanner::plan_unit(const FileInfoList &unit, long long index, const QString &index_text,
    const NameBuilder &generate_new_filename, QList<RenameOp> &ops)
{
    QList<RenameOp> unit_ops;
    QStringList too_long;
    for (const FileInfoPtr &member : unit) {
        if (stop_requested())
            return false;
        plan_member(*member, index, index_text, generate_new_filename, unit_ops, too_long);
    }
    // One name the file system cannot hold would fail the whole run, or part a Live Photo's still
    // from its video or a photo from its sidecar: the unit keeps its names instead.
    if (!too_long.isEmpty()) {
        skip_unit(unit_ops, too_long);
        return true;
    }
    const QString unit_id = unit_ops.isEmpty() ? QString() : unit_ops.constFirst().id;
    for (RenameOp &op : unit_ops) {
        op.unit = unit_id;
        ops.append(std::move(op));
    }
    return true;
}

void RenamePlanner::plan_member(const FileInfo &record, long long index, const QString &index_text,
    const NameBuilder &generate_new_filename, QList<RenameOp> &ops, QStringList &too_long)
{
    const QString new_name = generate_new_filename ? generate_new_filename(record, index) : QString();
    const QString current_name = naming::base_name(record.path);
    // The identity taken as the file was read stands for a look at the disk now (the run checks
    // it again right before the rename).
    const FileIdentity known { record.device, record.inode };
    const PathStatus source = known.known() ? PathStatus { PathKind::File, known } : path_status(record.path);
    if (!source.exists()) {
        log({ LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: file not found, skipped: %1"),
            { current_name }, -1, log_stamp_now() });
        return;
    }
    if (new_name.isEmpty() || new_name == current_name)
        return;
    const QString folder = naming::parent_path(record.path);
    const QString target = naming::join_path(folder, new_name);
    const QString source_norm = m_norm_path(record.path);
    if (m_norm_path(target) == source_norm)
        return;
    if (!fits(folder, new_name))
        too_long.append(record.path);
    ops.append(RenameOp {
        source_norm, index_text, record.path, target, source.identity.device, source.identity.inode, {} });
    for (const QString &sidecar : m_sidecars.sidecars_of(record.path)) {
        const QString sidecar_name = sidecar_new_name(naming::base_name(sidecar), current_name, new_name);
        const QString sidecar_target = naming::join_path(folder, sidecar_name);
        const QString sidecar_norm = m_norm_path(sidecar);
        if (m_norm_path(sidecar_target) == sidecar_norm)
            continue;
        if (!fits(folder, sidecar_name))
            too_long.append(sidecar);
        // A sidecar is moved only if it is still the file that was found beside its media.
        const FileIdentity sidecar_identity = path_status(sidecar).identity;
        ops.append(RenameOp { sidecar_norm, index_text, sidecar, sidecar_target, sidecar_identity.device,
            sidecar_identity.inode, source_norm });
    }
}

bool RenamePlanner::fits(const QString &folder, const QString &name)
{
    if (folder != m_limit_folder) { // asked once per folder
        m_limit_folder = folder;
        m_name_limit = longest_name_bytes(folder);
    }
    return QFile::encodeName(name).size() <= m_name_limit;
}

void RenamePlanner::skip_unit(const QList<RenameOp> &unit_ops, const QStringList &too_long)
{
    for (const RenameOp &op : unit_ops) {
        const QString &reason = too_long.contains(op.src) ? kNameTooLong : kUnitNameTooLong;
        m_skipped.append({ op.src, reason });
        log({ LogKind::Warning, QT_TRANSLATE_NOOP("Log", "⚠️ Skipped: %1: %2"),
            { skip_reason_text(reason), op.src } });
    }
}

void RenamePlanner::settle_taken_targets(QList<RenameOp> &ops)
{
    if (!m_resolve_conflict || ops.isEmpty())
        return;
    // The plan's sources and targets, gathered only once some target is there on disk (in a large
    // library most often never).
    QSet<QString> sources;
    QSet<QString> reserved;
    bool gathered = false;
    const auto gather = [&] {
        if (std::exchange(gathered, true))
            return;
        for (const RenameOp &op : std::as_const(ops)) {
            sources.insert(m_norm_path(op.src));
            reserved.insert(m_norm_path(op.dst));
        }
    };
    // A name is taken when a file that stays where it is holds it (a source of the plan moves away),
    // unless it is the file itself under another case, on a disk that ignores case.
    CaseAliases aliases;
    const auto taken = [&](const QString &path, const QString &own_source) {
        if (!path_status(path).exists())
            return false;
        gather();
        return !sources.contains(m_norm_path(path)) && !aliases.is_alias(own_source, path);
    };
    QHash<QString, QStringList> too_long_of_unit;
    for (qsizetype first = 0; first < ops.size(); ++first) {
        if (!ops.at(first).follows.isEmpty())
            continue;
        // A file's sidecars come right after it.
        qsizetype end = first + 1;
        while (end < ops.size() && ops.at(end).follows == ops.at(first).id)
            ++end;
        bool any_taken = false;
        for (qsizetype i = first; i < end && !any_taken; ++i)
            any_taken = taken(ops.at(i).dst, ops.at(i).src);
        if (!any_taken)
            continue;

        const QString planned_stem = naming::split_ext(naming::base_name(ops.at(first).dst)).first;
        const auto follower_target = [&](qsizetype i, const QString &stem) {
            const QString name = naming::base_name(ops.at(i).dst);
            if (!name.startsWith(planned_stem))
                return ops.at(i).dst;
            return naming::join_path(
                naming::parent_path(ops.at(i).dst), stem + name.mid(planned_stem.size()));
        };
        QSet<QString> refused = reserved;
        QStringList targets; // the unit's new targets, the file's first
        for (int attempt = 0; attempt < 10000 && targets.isEmpty(); ++attempt) {
            const std::optional<QString> candidate = m_resolve_conflict(ops.at(first).dst, refused);
            if (!candidate || candidate->isEmpty())
                break;
            const QString stem = naming::split_ext(naming::base_name(*candidate)).first;
            QStringList unit_targets { *candidate };
            for (qsizetype i = first + 1; i < end; ++i) {
                const QString target = follower_target(i, stem);
                if (reserved.contains(m_norm_path(target)) || taken(target, ops.at(i).src))
                    break;
                unit_targets.append(target);
            }
            if (unit_targets.size() == end - first)
                targets = unit_targets;
            else
                refused.insert(m_norm_path(*candidate));
        }
        if (targets.isEmpty())
            continue; // no free name: the run reports it
        QStringList too_long;
        for (qsizetype i = first; i < end; ++i) {
            if (!fits(naming::parent_path(targets.at(i - first)), naming::base_name(targets.at(i - first))))
                too_long.append(ops.at(i).src);
        }
        if (!too_long.isEmpty()) {
            too_long_of_unit[ops.at(first).unit].append(too_long);
            continue;
        }
        log({ LogKind::Warning,
            QT_TRANSLATE_NOOP("Log", "⚠️ Destination exists, auto-resolved: %1 -> %2"),
            { naming::base_name(ops.at(first).dst), naming::base_name(targets.constFirst()) }, -1,
            log_stamp_now() });
        for (qsizetype i = first; i < end; ++i) {
            ops[i].dst = targets.at(i - first);
            reserved.insert(m_norm_path(ops.at(i).dst));
        }
    }
    if (too_long_of_unit.isEmpty())
        return;
    QStringList skipped_units; // in plan order
    QHash<QString, QList<RenameOp>> skipped_ops;
    QList<RenameOp> kept;
    kept.reserve(ops.size());
    for (RenameOp &op : ops) {
        if (!too_long_of_unit.contains(op.unit)) {
            kept.append(std::move(op));
            continue;
        }
        if (!skipped_ops.contains(op.unit))
            skipped_units.append(op.unit);
        skipped_ops[op.unit].append(op);
    }
    ops = std::move(kept);
    for (const QString &unit : std::as_const(skipped_units))
        skip_unit(skipped_ops.value(unit), too_long_of_unit.value(unit));
}
