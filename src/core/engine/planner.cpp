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

#if defined(Q_OS_UNIX)
#include <climits>
#include <unistd.h>
#endif

namespace {

bool is_folder_date_unit(const FileInfoList &unit)
{
    return std::all_of(unit.cbegin(), unit.cend(), [](const FileInfoPtr &m) { return m->IsFolderDateFallback; });
}

} // namespace

const QString kNameTooLong = QStringLiteral("new name too long for the file system");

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

RenamePlanner::RenamePlanner(LogCallback log_cb, StopTest stop_test, PathNormaliser norm_path)
    : m_log_cb(std::move(log_cb))
    , m_stop_test(std::move(stop_test))
    , m_norm_path(norm_path ? std::move(norm_path) : PathNormaliser([](const QString &p) { return ren_media_norm_path(p); }))
{
}

void RenamePlanner::log(const QString &line) const
{
    if (m_log_cb)
        m_log_cb(line);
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
    m_sidecar_steps = 0;

    // A raw file and its still, and a Live Photo's still and video, share one index.
    const QList<FileInfoList> units = ren_media_build_shot_units(unique_files_with_metadata, shot_role_of_extension);
    QList<FileInfoList> real_units;
    QList<FileInfoList> folder_units;
    std::optional<QString> current_day;
    for (const FileInfoList &unit : units) {
        if (stop_requested())
            return std::nullopt;
        if (unit.isEmpty())
            continue;
        const QString day = unit.first()->DateOnly;
        if (!current_day || *current_day != day) {
            if (current_day) {
                if (!plan_day(real_units, folder_units, daily_index_digits, generate_new_filename, plan.ops))
                    return std::nullopt;
            } else {
                log(QString());
            }
            current_day = day;
            log(QStringLiteral("Processing date: %1").arg(day));
        }
        (is_folder_date_unit(unit) ? folder_units : real_units).append(unit);
    }
    if (current_day && !plan_day(real_units, folder_units, daily_index_digits, generate_new_filename, plan.ops))
        return std::nullopt;

    // Sidecars that move are files of the run too: they count in its totals.
    plan.total_files = static_cast<int>(unique_files_with_metadata.size()) + m_sidecar_steps;
    plan.no_action_count = std::max(0, plan.total_files - static_cast<int>(plan.ops.size()));
    m_index_texts.clear();
    plan.skipped = m_skipped;
    return plan;
}

bool RenamePlanner::plan_day(QList<FileInfoList> &real_units, QList<FileInfoList> &folder_units, int digits,
                             const NameBuilder &generate_new_filename, QList<RenameOp> &ops)
{
    // Files dated by their folder are numbered in a block after the day's real captures.
    const auto number_units = [&](const QList<FileInfoList> &list, long long index) -> std::optional<long long> {
        for (const FileInfoList &unit : list) {
            // Every day counts from the same numbers: their texts are made once and shared.
            auto known = m_index_texts.constFind(index);
            if (known == m_index_texts.cend())
                known = m_index_texts.insert(index, ren_media_format_daily_index(index, digits));
            const QString index_text = *known;
            for (const FileInfoPtr &member : unit) {
                if (!plan_member(*member, index, index_text, generate_new_filename, ops))
                    return std::nullopt;
            }
            ++index;
        }
        return index;
    };
    const auto after_real = number_units(real_units, 1);
    if (!after_real)
        return false;
    const long long highest_real = *after_real - 1;
    const long long fallback_start = ren_media_compute_fallback_start_index(highest_real, digits, 100);
    if (!number_units(folder_units, fallback_start))
        return false;
    real_units.clear();
    folder_units.clear();
    return true;
}

bool RenamePlanner::plan_member(const FileInfo &record, long long index, const QString &index_text,
                                const NameBuilder &generate_new_filename, QList<RenameOp> &ops)
{
    if (stop_requested())
        return false;
    const QString new_name = generate_new_filename ? generate_new_filename(record, index) : QString();
    const QString current_name = ren_media_base_name(record.File);
    const PathStatus source = path_status(record.File);
    if (!source.exists()) {
        log(QStringLiteral("[%1] Error: file not found, skipped: %2")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), current_name));
        return true;
    }
    if (new_name.isEmpty() || new_name == current_name)
        return true;
    const QString folder = ren_media_parent_path(record.File);
    const QString target = ren_media_join_path(folder, new_name);
    const QString source_norm = m_norm_path(record.File);
    if (m_norm_path(target) == source_norm)
        return true;
    // A name the file system cannot hold would fail the whole run: the file keeps its name instead.
    if (folder != m_limit_folder) { // asked once per folder
        m_limit_folder = folder;
        m_name_limit = longest_name_bytes(folder);
    }
    if (QFile::encodeName(new_name).size() > m_name_limit) {
        m_skipped.append({record.File, kNameTooLong});
        log(QStringLiteral("⚠️ Skipped: %1: %2").arg(kNameTooLong, record.File));
        return true;
    }
    ops.append(RenameOp{source_norm, index_text, record.File, target, source.identity.device, source.identity.inode, {}});
    for (const QString &sidecar : m_sidecars.sidecars_of(record.File)) {
        const QString sidecar_target = ren_media_join_path(folder, sidecar_new_name(ren_media_base_name(sidecar), current_name, new_name));
        const QString sidecar_norm = m_norm_path(sidecar);
        if (m_norm_path(sidecar_target) == sidecar_norm)
            continue;
        // A sidecar is moved only if it is still the file that was found beside its media.
        const FileIdentity sidecar_identity = path_status(sidecar).identity;
        ops.append(RenameOp{sidecar_norm, index_text, sidecar, sidecar_target, sidecar_identity.device,
                            sidecar_identity.inode, source_norm});
        ++m_sidecar_steps;
    }
    return true;
}
