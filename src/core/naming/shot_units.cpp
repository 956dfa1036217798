/*
 * Cuts the list into runs of records with one capture date, buckets a run by folder and camera
 * name, and turns a bucket that passes as one shot into a single unit; the remaining files stay
 * units of their own. group_shots only reads the records, while build_shot_units runs it and then
 * marks the shared objects. A day is found by comparing neighbours, so the list has to arrive
 * sorted by capture time: a day split into two stretches would be grouped as two.
 */
#include "naming/shot_units.h"

#include "naming/rules.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace naming {

namespace {

struct Shot {
    ShotUnit unit;
    bool has_raw = false;
};

// With an empty `role_of` the Live Photo roles apply; a raw file then has the role None, which
// keeps its whole group from being a shot.
ShotRole role_of_record(const FileInfoPtr &info, const ShotRoleOf &role_of)
{
    const QString extension = split_ext(base_name(info->path)).second.toLower();
    return role_of ? role_of(extension) : live_photo_role(extension);
}

// Folder and camera name; cameras and computers disagree on letter case ("dsc_0042.nef" beside
// "DSC_0042.JPG"), so the name compares without it.
QString shot_key(const FileInfoPtr &info)
{
    const QString name = base_name(info->path);
    const QString token = extract_original_token(name, split_ext(name).first);
    // The zero character keeps folder and name apart, so "a" + "bc" and "ab" + "c" give different
    // keys.
    return norm_path(parent_path(info->path)) + QChar(0) + token.toCaseFolded();
}

// One still with a raw file, a video or both is a shot; anything else (two stills, a raw file
// and a video alone, a file of another kind among them) is no shot at all.
std::optional<Shot> as_shot(const FileInfoList &group, const ShotRoleOf &role_of)
{
    if (group.size() < 2)
        return std::nullopt;
    FileInfoPtr still, raw, video;
    for (const FileInfoPtr &member : group) {
        FileInfoPtr *slot = nullptr;
        switch (role_of_record(member, role_of)) {
        case ShotRole::Still:
            slot = &still;
            break;
        case ShotRole::Raw:
            slot = &raw;
            break;
        case ShotRole::LiveVideo:
            slot = &video;
            break;
        case ShotRole::None:
            return std::nullopt;
        }
        // A second file for a filled role rejects the group. This also catches one path listed
        // twice; group_shots then drops the repeat when it places the files singly.
        if (*slot)
            return std::nullopt;
        *slot = member;
    }
    if (!still)
        return std::nullopt;
    Shot shot;
    // The order matters to callers: first() is taken as the still and, in a Live Photo, last() as
    // the video.
    shot.unit.members.append(still);
    if (raw)
        shot.unit.members.append(raw);
    if (video)
        shot.unit.members.append(video);
    shot.unit.live_photo = bool(video);
    shot.has_raw = bool(raw);
    return shot;
}

} // namespace

ShotRole live_photo_role(const QString &lower_extension)
{
    if (lower_extension == QLatin1String(".jpg") || lower_extension == QLatin1String(".jpeg")
        || lower_extension == QLatin1String(".heic"))
        return ShotRole::Still;
    if (lower_extension == QLatin1String(".mov"))
        return ShotRole::LiveVideo;
    return ShotRole::None;
}

QList<ShotUnit> group_shots(const FileInfoList &file_infos, const ShotRoleOf &role_of)
{
    QList<ShotUnit> units;
    qsizetype day_start = 0;
    while (day_start < file_infos.size()) {
        qsizetype day_end = day_start + 1;
        while (day_end < file_infos.size()
            && file_infos.at(day_end)->capture_time.date() == file_infos.at(day_start)->capture_time.date())
            ++day_end;

        QHash<QString, FileInfoList> groups;
        groups.reserve(day_end - day_start);
        // Kept by position for the second pass; a record without a path leaves its key empty and
        // is handled before the key is looked up.
        QList<QString> keys(day_end - day_start);
        for (qsizetype i = day_start; i < day_end; ++i) {
            const FileInfoPtr &info = file_infos.at(i);
            if (info->path.isEmpty())
                continue;
            keys[i - day_start] = shot_key(info);
            groups[keys[i - day_start]].append(info);
        }
        QHash<QString, Shot> shots;
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            if (std::optional<Shot> shot = as_shot(it.value(), role_of))
                shots.insert(it.key(), std::move(*shot));
        }

        QSet<QString> placed;
        placed.reserve(day_end - day_start);
        for (qsizetype i = day_start; i < day_end; ++i) {
            const FileInfoPtr &info = file_infos.at(i);
            if (info->path.isEmpty()) {
                // Records without a path skip the duplicate check, which would otherwise merge
                // them into one.
                units.append(ShotUnit { { info }, false });
                continue;
            }
            const QString norm = norm_path(info->path);
            const auto shot = shots.constFind(keys.at(i - day_start));
            if (shot == shots.constEnd()) {
                // The set grows only for a new path, so a repeated path adds no second unit.
                const qsizetype before = placed.size();
                placed.insert(norm);
                if (placed.size() > before)
                    units.append(ShotUnit { { info }, false });
                continue;
            }
            // With IMG_1.MOV at 10:00:00 and IMG_1.JPG at 10:00:01, the video emits the unit for
            // both and the still stops here.
            if (placed.contains(norm))
                continue;
            // A raw shot sorts by its still, whatever time its raw file or video carries.
            if (shot->has_raw && shot->unit.members.first() != info)
                continue;
            for (const FileInfoPtr &member : shot->unit.members)
                placed.insert(norm_path(member->path));
            units.append(shot->unit);
        }
        // The groups start afresh with the next day, so a still at 23:59:59 and its raw file at
        // 00:00:00 stay separate.
        day_start = day_end;
    }
    return units;
}

QList<FileInfoList> build_shot_units(const FileInfoList &file_infos, const ShotRoleOf &role_of)
{
    QList<FileInfoList> units;
    const QList<ShotUnit> shots = group_shots(file_infos, role_of);
    units.reserve(shots.size());
    for (const ShotUnit &shot : shots) {
        // The still and the video are the Live Photo; a raw file between them is not.
        if (shot.live_photo) {
            // The flag is only ever set here, not cleared, and it shows through every pointer to
            // the same record.
            shot.members.first()->is_live_photo = true;
            shot.members.last()->is_live_photo = true;
        }
        units.append(shot.members);
    }
    return units;
}

} // namespace naming
