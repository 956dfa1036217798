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
    info->Device = metadata.device;
    info->Inode = metadata.inode;
    return info;
}

namespace {

// How many capture seconds are kept to be shared: a burst or a pair read one after another shares
// its text, while a library of distinct seconds never holds a table of all of them.
constexpr qsizetype kRecentTimes = 256;

} // namespace

void SharedTexts::share(QSet<QString> &texts, QString &text)
{
    if (text.isEmpty())
        return;
    const auto found = texts.constFind(text);
    if (found != texts.cend())
        text = *found;
    else
        texts.insert(text);
}

void SharedTexts::share(MediaMetadata &record)
{
    if (m_recent_times.size() >= kRecentTimes)
        m_recent_times.clear();
    share(m_recent_times, record.date_time);
    share(m_texts, record.date_only);
    share(m_texts, record.city_name);
    share(m_texts, record.video_duration);
    share(m_texts, record.make);
}

void SharedTexts::share(FileInfo &record)
{
    if (m_recent_times.size() >= kRecentTimes)
        m_recent_times.clear();
    share(m_recent_times, record.DateTime);
    share(m_texts, record.DateOnly);
    share(m_texts, record.CityName);
    share(m_texts, record.VideoDuration);
    share(m_texts, record.Make);
}
