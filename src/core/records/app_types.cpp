/*
 * Formats capture times for names and lets records with equal texts share one string.
 */
#include "records/app_types.h"

QString name_date_time(const FileInfo &record)
{
    return record.capture_time.to_string(record.is_folder_date_fallback
            ? QStringLiteral("yyyy-MM-dd")
            : QStringLiteral("yyyy-MM-dd_HH.mm.ss"));
}

QString capture_day_text(const FileInfo &record)
{
    return record.capture_time.date().toString(QStringLiteral("yyyyMMdd"));
}

void SharedTexts::share(QSet<QString> &texts, QString &text)
{
    if (text.isEmpty())
        return;
    const auto found = texts.constFind(text);
    // Assigning the stored string drops the record's own copy, as QString shares its data
    // implicitly; a later change to one record detaches it and leaves the others alone.
    if (found != texts.cend())
        text = *found;
    else
        texts.insert(text);
}

void SharedTexts::share(FileInfo &record)
{
    share(m_texts, record.city_name);
    share(m_texts, record.video_duration);
    share(m_texts, record.make);
    share(m_texts, record.model);
    share(m_texts, record.serial);
}
