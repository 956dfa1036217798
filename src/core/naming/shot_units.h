#pragma once

#include "records/app_types.h"

#include <QList>
#include <QString>

#include <functional>

// What a file is to a shot, by its extension: a still, a raw file, or the video of a Live Photo.
enum class ShotRole { None, Still, Raw, LiveVideo };

// Role of a lower-case extension with its dot (".jpg").
using ShotRoleOf = std::function<ShotRole(const QString &lower_extension)>;

namespace naming {

// The Live Photo roles alone: ".jpg", ".jpeg", ".heic" stills and the ".mov" video.
ShotRole live_photo_role(const QString &lower_extension);

} // namespace naming

// One unit of the numbering: the files that share one index, ordered still, raw, video.
struct ShotUnit {
    FileInfoList members;
    bool live_photo = false; // a still and its video: both carry the Live Photo marker
};

// Groups the records of each day (sorted by capture time) into units without touching them. Files
// of one folder whose camera names agree apart from letter case form one shot when they are one
// still with a raw file, a video, or both; any other group stays single files. A shot holding a
// raw file takes the place of its still in the day's order, a Live Photo the place of its first
// member.
namespace naming {
QList<ShotUnit> group_shots(const FileInfoList &file_infos, const ShotRoleOf &role_of);

// The units of `group_shots`, with `is_live_photo` set on both files of every still + video.
QList<FileInfoList> build_shot_units(const FileInfoList &file_infos, const ShotRoleOf &role_of);

} // namespace naming
