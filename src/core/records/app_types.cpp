#include "records/app_types.h"

QString event_type_text(EventType type)
{
    switch (type) {
    case EventType::INFO:
        return QStringLiteral("info");
    case EventType::WARNING:
        return QStringLiteral("warning");
    case EventType::ERROR:
        return QStringLiteral("error");
    case EventType::SYSTEM:
        return QStringLiteral("system");
    }
    return QStringLiteral("info");
}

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
