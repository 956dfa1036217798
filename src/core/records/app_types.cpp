#include "records/app_types.h"

FileInfoPtr file_info_from_metadata(const MediaMetadata &metadata)
{
    auto info = std::make_shared<FileInfo>();
    info->File = metadata.file_path;
    info->DateTime = metadata.date_time;
    info->SortableDateTime = metadata.sortable_date_time;
    info->DateOnly = metadata.date_only;
    info->CityName = metadata.city_name;
    info->IsPanorama = metadata.is_panorama;
    info->VideoDuration = metadata.video_duration;
    info->Make = metadata.make;
    return info;
}
