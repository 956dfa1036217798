// The naming rules on random texts: token search, folder labels, duration and date parsing, and a
// whole new name built from them.
#include "fuzz_support.h"

#include "metadata/exiftool_client.h"
#include "naming/rules.h"

namespace {

// A name component as the file system gives one: no folder separator, no NUL.
QString component(const QByteArray &field)
{
    QString text = QString::fromUtf8(field);
    text.remove(u'/');
    text.remove(QChar(0));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = fuzz::fields(fuzz::bytes(data, size), 6);
    const QString file_name = component(parts.at(0));
    const QString folder_name = component(parts.at(1));
    const QString duration_text = QString::fromUtf8(parts.at(2));
    const QString date_text = QString::fromUtf8(parts.at(3));
    const QString template_id = QString::fromUtf8(parts.at(4));
    const QByteArray numbers = parts.at(5) + QByteArray(8, '\0');
    const int digits = 1 + static_cast<unsigned char>(numbers.at(0)) % 5;
    const int tz_offset = (static_cast<unsigned char>(numbers.at(1)) - 128) * 12;
    const long long index = 1 + static_cast<unsigned char>(numbers.at(2)) * 7;
    const bool panorama = numbers.at(3) & 1;
    const bool live = numbers.at(3) & 2;

    const auto [stem, ext] = ren_media_split_ext(file_name);
    if (stem + ext != file_name)
        fuzz::fail("splitting the extension lost text");
    ren_media_extract_original_token(file_name, stem);

    ren_media_sanitize_name_part(folder_name);
    ren_media_strip_folder_date_prefix(folder_name);
    ren_media_parse_folder_location_activity(folder_name);
    ren_media_parse_city_name(folder_name);
    ren_media_fallback_manual_date_event(folder_name);

    const auto [duration, duration_error] = ren_media_parse_video_duration_str(duration_text);
    const ExifToolEventCallback on_event = [](const LogEvent &) {};
    const std::optional<ParsedCaptureTime> parsed = ExifToolClient::parse_date_time_with_tz(
        date_text, tz_offset, QStringLiteral("/p/") + file_name, on_event);

    // A built name is one component: it must never lead the rename out of the file's folder.
    const QString path = QStringLiteral("/photos/") + folder_name + u'/' + file_name;
    // Capture times come only from the parser, or as a folder's date alone.
    const QDate folder_date = QDate(1990, 1, 1).addDays(static_cast<unsigned char>(numbers.at(4)) * 97);
    for (const QString &date_time : {parsed ? parsed->date_time : QString(), folder_date.toString(Qt::ISODate)}) {
        const QString name = ren_media_build_new_filename(path, date_time, index, panorama, live, duration, digits,
                                                          ren_media_normalize_template_id(template_id));
        if (name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String(".."))
            fuzz::fail("a built name is not a single file name");
    }
    ren_media_format_daily_index(index, digits);
    ren_media_compute_fallback_start_index(index, digits);
    ren_media_norm_path(path, OsPlatform::Windows);
    ren_media_norm_path(path, OsPlatform::Other);
    return 0;
}
