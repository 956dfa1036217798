/*
 * Turns the facts read from one file into the record the program works with, and holds the two
 * conversions around it: moving a capture time and writing a path in platform form.
 */
#include "metadata/metadata_facts.h"

#include "naming/rules.h"

std::optional<LocalDateTime> shifted_capture_time(const LocalDateTime &time, int tz_offset_minutes)
{
    // Plain minute arithmetic on a zone-less value: no local-time gap can move or drop it.
    const LocalDateTime shifted = time.add_seconds(qint64(tz_offset_minutes) * 60);
    // The moved date is tested, not the given one: 23:30 on 31 December 9999 plus 60 minutes falls
    // in year 10000 and gives nothing.
    const QDate date = shifted.date();
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return shifted;
}

QString platform_path_form(const QString &path, OsPlatform platform)
{
    QString text = path;
    if (platform == OsPlatform::Windows)
        text.replace(u'/', u'\\');
    return text;
}

FileInfo record_from_facts(const QString &path, const MetadataFacts &facts)
{
    FileInfo record;
    record.path = platform_path_form(path);
    record.capture_time = facts.capture_time;
    // The label and the extension come from `path` as passed in, not from the converted
    // `record.path`.
    record.city_name = naming::parse_city_name(naming::parent_name(path));
    record.is_panorama = naming::is_panorama({ facts.keywords, facts.image_description, facts.user_comment },
        facts.width, facts.height, naming::split_ext(naming::base_name(path)).second);
    record.video_duration = facts.video_duration;
    record.make = facts.make;
    record.model = facts.model;
    record.serial = facts.serial;
    return record;
}
