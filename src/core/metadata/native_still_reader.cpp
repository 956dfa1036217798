#include "metadata/native_still_reader.h"
#include "metadata/native_still_bytes.h"
#include "metadata/native_still_heif.h"
#include "metadata/native_still_layout.h"
#include "metadata/native_still_xmp.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <limits>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// libexiv2 0.27 still names std::auto_ptr in its headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

using namespace native_still_detail;

// Raise when the rows this reader gives change, so that no row of the old reader answers.
constexpr int kReaderRevision = 5;

// What libexiv2 reported while this thread read its current file.
thread_local int t_complaints = 0;
thread_local std::string t_first_complaint;

void note_complaint(int level, const char *message)
{
    if (level < Exiv2::LogMsg::warn)
        return;
    if (t_complaints++ == 0)
        t_first_complaint = message ? message : "";
}

std::mutex g_xmp_mutex;
// libexiv2 files every XMP namespace it meets in one registry for the whole process, and the
// prefixes it gives depend on what was read before: a file with XMP is read by one thread at a
// time, and the registry is put back as it was after each.
std::mutex g_xmp_files_mutex;

void lock_xmp(void *, bool lock)
{
    if (lock)
        g_xmp_mutex.lock();
    else
        g_xmp_mutex.unlock();
}

void set_up_once()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::LogMsg::setHandler(note_complaint);
        // The XMP toolkit is set up once, before any thread parses a packet, with a lock of its own.
        Exiv2::XmpParser::initialize(lock_xmp, nullptr);
        // libexiv2 0.27 reads HEIF only once asked to.
        Exiv2::enableBMFF(true);
    });
}

NativeStillRead deferred(const QString &why)
{
    return NativeStillRead { std::nullopt, why };
}

// A calendar date and time of day from their numbers, or nothing when there is no such moment.
std::optional<LocalDateTime> moment(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date(year, month, day);
    if (year < 1 || !date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return LocalDateTime(date, QTime(hour, minute, second));
}

QByteArray raw_bytes(const Exiv2::Exifdatum &datum)
{
    const long size = datum.size();
    if (size <= 0)
        return {};
    std::vector<Exiv2::byte> buffer(size_t(size), 0);
    datum.copy(buffer.data(), Exiv2::littleEndian);
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), qsizetype(buffer.size()));
}

// An EXIF date, "YYYY:MM:DD HH:MM:SS", as the moment ExifTool's printed text gives the program (a
// year before 1000 or after 2999 ExifTool leaves as it stands, which gives the same moment);
// nothing for any other shape or a day or time that does not exist.
std::optional<LocalDateTime> exif_date(const QByteArray &value)
{
    if (value.size() != 19)
        return std::nullopt;
    for (int i = 0; i < 19; ++i) {
        const char c = value.at(i);
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (separator ? c != (i == 10 ? ' ' : ':') : (c < '0' || c > '9'))
            return std::nullopt;
    }
    const auto number = [&value](int from, int length) { return value.mid(from, length).toInt(); };
    return moment(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2));
}

// The containers the native reader knows, by what libexiv2 found inside the file.
enum class Container { Jpeg, Tiff, Png, Bmff };

std::optional<Container> container_of(int image_type)
{
    switch (image_type) {
    case Exiv2::ImageType::jpeg:
        return Container::Jpeg;
    case Exiv2::ImageType::tiff:
    case Exiv2::ImageType::cr2:
        return Container::Tiff;
    case Exiv2::ImageType::png:
        return Container::Png;
    case Exiv2::ImageType::bmff:
        return Container::Bmff;
    default:
        return std::nullopt;
    }
}

using native_still_detail::used_columns;

// The EXIF tags the program uses, by number, with the IFD ExifTool takes them from first.
struct UsedTag {
    quint16 number;
    const char *main_group; // "Image" (IFD0) or "Photo" (the EXIF IFD)
    const char *column;
};
constexpr UsedTag kUsedTags[] = {
    { 0x9003, "Photo", "DateTimeOriginal" },
    { 0x9004, "Photo", "CreateDate" },
    { 0x010e, "Image", "ImageDescription" },
    { 0x9286, "Photo", "UserComment" },
    { 0x010f, "Image", "Make" },
    { 0x0110, "Image", "Model" },
    { 0xa431, "Photo", "SerialNumber" },
};

// XMP properties whose value the native reader weighs against the other places of the same column
// (ExifTool names them by the column; a date is printed the way an EXIF date is).
struct UsedXmp {
    const char *ns;
    const char *name;
    const char *column;
    bool date;
};
constexpr UsedXmp kUsedXmp[] = {
    { "http://ns.adobe.com/exif/1.0/", "DateTimeOriginal", "DateTimeOriginal", true },
    { "http://ns.adobe.com/xap/1.0/", "CreateDate", "CreateDate", true },
    { "http://ns.adobe.com/exif/1.0/", "DateTimeDigitized", "DateTimeDigitized", true },
    { "http://ns.adobe.com/photoshop/1.0/", "DateCreated", "DateCreated", true },
    { "http://ns.adobe.com/tiff/1.0/", "Make", "Make", false },
    { "http://ns.adobe.com/tiff/1.0/", "Model", "Model", false },
    { "http://ns.adobe.com/exif/1.0/aux/", "SerialNumber", "SerialNumber", false },
    { "http://cipa.jp/exif/1.0/", "BodySerialNumber", "SerialNumber", false },
    { "http://ns.adobe.com/tiff/1.0/", "ImageWidth", "ImageWidth", false },
    { "http://ns.adobe.com/tiff/1.0/", "ImageLength", "ImageHeight", false },
};

// An XMP property named like a column the program reads, at any depth (ExifTool calls
// tiff:ImageLength ImageHeight, and names a property of any namespace by its own name).
bool xmp_name_is_used(const XmpProperty &property)
{
    if (used_columns().contains(property.name, Qt::CaseInsensitive))
        return true;
    return std::any_of(property.inner.cbegin(), property.inner.cend(),
        [](const QString &part) { return used_columns().contains(part, Qt::CaseInsensitive); });
}

// An XMP date, "YYYY-MM-DDTHH:MM:SS", then optionally a fraction and a zone, both of which ExifTool's
// layout leaves out. Nothing for other shapes (a date alone, minutes without seconds), which
// ExifTool completes in its own way, and for years before 1000 or after 2999.
std::optional<LocalDateTime> xmp_date(const QByteArray &value)
{
    static const QRegularExpression shape(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})?$"));
    const QRegularExpressionMatch match = shape.match(QString::fromLatin1(value));
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    if (number(1) < 1000 || number(1) >= 3000)
        return std::nullopt;
    return moment(number(1), number(2), number(3), number(4), number(5), number(6));
}

// ExifTool's text of a user comment: the 8-byte character-set mark, then the text up to a NUL,
// without trailing blanks. Only ASCII (or an unset mark) is taken.
std::optional<QString> user_comment(const QByteArray &raw, QString &why)
{
    if (raw.size() < 8) {
        why = QStringLiteral("user comment shorter than its character-set mark");
        return std::nullopt;
    }
    const QByteArray mark = raw.left(8);
    if (mark != QByteArray("ASCII\0\0\0", 8) && mark != QByteArray(8, '\0')) {
        why = QStringLiteral("user comment in a character set other than ASCII");
        return std::nullopt;
    }
    QByteArray text = up_to_nul(raw.mid(8));
    while (text.endsWith(' '))
        text.chop(1);
    if (!plain_ascii(text) || text.startsWith(' ')) {
        why = QStringLiteral("user comment that is not plain ASCII");
        return std::nullopt;
    }
    return QString::fromLatin1(text);
}

// Every value a column has in the places the native reader looks, with where it was found.
struct Candidates {
    QHash<QString, QStringList> values;
    void add(const QString &column, const QString &value) { values[column].append(value); }
    // The one value all places agree on; nothing when they differ, empty when there is none.
    std::optional<QString> agreed(const QString &column) const
    {
        const QStringList list = values.value(column);
        for (const QString &value : list) {
            if (value != list.first())
                return std::nullopt;
        }
        return list.isEmpty() ? QString() : list.first();
    }
    bool has(const QString &column) const { return values.contains(column) || dates.contains(column); }

    // The dates, typed.
    QHash<QString, QList<LocalDateTime>> dates;
    void add(const QString &column, const LocalDateTime &date) { dates[column].append(date); }
    // The one date all places agree on; nothing when they differ or there is none.
    std::optional<LocalDateTime> agreed_date(const QString &column, bool &differ) const
    {
        const QList<LocalDateTime> list = dates.value(column);
        differ = std::any_of(
            list.cbegin(), list.cend(), [&list](const LocalDateTime &date) { return date != list.first(); });
        if (differ || list.isEmpty())
            return std::nullopt;
        return list.first();
    }
};

// The IFDs of a TIFF in the order ExifTool walks them: IFD0 and its sub-IFDs, then the chain.
int tiff_directory_rank(const std::string &group)
{
    if (group == "Image")
        return 0;
    static const char *const later[] = { "SubImage1", "SubImage2", "SubImage3", "SubImage4", "SubImage5",
        "SubImage6", "SubImage7", "SubImage8", "SubImage9", "Thumbnail", "Image2", "Image3" };
    for (int i = 0; i < int(std::size(later)); ++i) {
        if (group == later[i])
            return i + 1;
    }
    return -1;
}

// The size ExifTool gives a TIFF: ImageWidth and ImageLength are found first in IFD0 and kept,
// unless the first IFD that calls itself the full-resolution image has them (then those).
std::optional<QSize> tiff_size(const Exiv2::ExifData &exif, QString &why)
{
    QHash<int, QSize> sizes;
    QHash<int, long> subfile;
    QHash<int, long> old_subfile;
    for (const Exiv2::Exifdatum &datum : exif) {
        const quint16 number = datum.tag();
        if (number != 0x0100 && number != 0x0101 && number != 0x00fe && number != 0x00ff)
            continue;
        const std::string group = datum.groupName();
        if (Exiv2::ExifTags::isMakerGroup(group))
            continue;
        const int rank = tiff_directory_rank(group);
        if (rank < 0) {
            why = QStringLiteral("image size or subfile type in the %1 IFD")
                      .arg(QString::fromStdString(group));
            return std::nullopt;
        }
        if (datum.count() != 1) {
            why = QStringLiteral("image size or subfile type with %1 values").arg(datum.count());
            return std::nullopt;
        }
        const long value = datum.toLong(0);
        if (number == 0x00fe)
            subfile.insert(rank, value);
        else if (number == 0x00ff)
            old_subfile.insert(rank, value);
        else if (number == 0x0100)
            sizes[rank].setWidth(int(value));
        else
            sizes[rank].setHeight(int(value));
    }
    int priority = -1;
    for (int rank = 0; rank <= 12 && priority < 0; ++rank) {
        if (subfile.value(rank, -1) == 0 || old_subfile.value(rank, -1) == 1)
            priority = rank;
    }
    const int chosen = priority >= 0 && sizes.contains(priority) ? priority : 0;
    const QSize size = sizes.value(chosen, QSize(-1, -1));
    if (size.width() < 0 || size.height() < 0) {
        why = QStringLiteral("TIFF without both image width and length in the IFD ExifTool takes");
        return std::nullopt;
    }
    return size;
}

// libexiv2's reading of the file, with the XMP registry as it was at the start whenever the file
// may hold XMP (so that what it says of one file does not depend on the files read before).
void read_metadata(Exiv2::Image &image, bool may_hold_xmp)
{
    if (!may_hold_xmp) {
        image.readMetadata();
        return;
    }
    const std::lock_guard lock(g_xmp_files_mutex);
    struct Restore {
        ~Restore() { Exiv2::XmpProperties::unregisterNs(); }
    } restore;
    image.readMetadata();
}

// Makers whose notes ExifTool reads a capture time or make from (Kodak's and Reconyx's tables name
// DateTimeOriginal and Make).
bool maker_note_names_columns(const QByteArray &make)
{
    const QByteArray upper = make.toUpper();
    return upper.contains("KODAK") || upper.contains("RECONYX");
}

// Tags of the maker notes that ExifTool names SerialNumber or Model, by libexiv2's group (its
// start) and number.
struct MakerNoteTag {
    const char *group;
    quint16 number;
};
constexpr MakerNoteTag kMakerNoteSerials[] = { { "Canon", 0x000c }, { "Nikon", 0x001d }, { "Nikon", 0x00a0 },
    { "Olympus", 0x0404 }, { "Olympus", 0x101a }, { "OlympusEq", 0x0101 }, { "Pentax", 0x0229 },
    { "Sigma", 0x0002 }, { "Sony", 0x2031 }, { "Samsung2", 0xa002 }, { "Ricoh", 0x0005 } };
constexpr MakerNoteTag kMakerNoteModels[] = { { "Pentax", 0x023f }, { "Sigma", 0x0084 } };

template <size_t N> bool is_one_of(const MakerNoteTag (&tags)[N], const std::string &group, quint16 number)
{
    return std::any_of(std::cbegin(tags), std::cend(tags),
        [&](const MakerNoteTag &tag) { return tag.number == number && group.rfind(tag.group, 0) == 0; });
}

// Maker notes libexiv2 does not take apart but ExifTool reads no serial number from: those of the
// makes whose notes ExifTool has no such tag for, unless they begin like the notes of a make whose
// notes have one (ExifTool knows some notes by their start alone).
bool maker_note_without_serial(const QByteArray &make, const QByteArray &note)
{
    static const char *const makes[] = { "APPLE", "CASIO", "DJI", "FUJIFILM", "GOOGLE", "JVC", "KYOCERA",
        "MINOLTA", "KONICA MINOLTA", "SANYO" };
    static const char *const other_starts[] = { "Nikon", "OLYMP", "OM SYSTEM", "EPSON", "AGFA", "SIGMA",
        "FOVEON", "PENTAX", "AOC", "Panasonic", "LEICA", "SONY", "Ricoh", "RICOH", "KDK", "SAMSUNG" };
    const QByteArray upper = make.trimmed().toUpper();
    const bool known = std::any_of(
        std::cbegin(makes), std::cend(makes), [&upper](const char *name) { return upper.startsWith(name); });
    return known
        && std::none_of(std::cbegin(other_starts), std::cend(other_starts),
            [&note](const char *start) { return note.startsWith(start); });
}

NativeStillRead read_opened(Exiv2::Image &image)
{
    const std::optional<Container> container = container_of(image.imageType());
    if (!container)
        return deferred(QStringLiteral("not a JPEG, TIFF, PNG or HEIF inside"));
    // Every structure ExifTool would read must be one the reader models, before libexiv2 reads any.
    StillLayout layout;
    HeifLayout heif;
    {
        ByteSource source(image.io());
        QString why;
        if (container == Container::Jpeg)
            why = jpeg_layout(source, layout);
        else if (container == Container::Png)
            why = png_layout(source, layout);
        else if (container == Container::Tiff)
            why = tiff_file_layout(source, layout);
        else
            why = heif_layout(source, heif);
        if (!why.isEmpty())
            return deferred(why);
    }
    if (container == Container::Bmff && heif.xmp) {
        layout.has_xmp = true;
        layout.xmp = *heif.xmp;
    }
    read_metadata(image, layout.has_xmp);
    if (t_complaints > 0)
        return deferred(
            QStringLiteral("libexiv2 reported: %1").arg(QString::fromStdString(t_first_complaint).trimmed()));
    if (stop_requested())
        return deferred(QStringLiteral("stopped"));
    // libexiv2 must have found the EXIF and XMP the walk found, and nothing besides.
    if (!layout.has_xmp && !image.xmpPacket().empty())
        return deferred(QStringLiteral("XMP in a place the reader does not model"));
    if (container == Container::Bmff && heif.has_exif == image.exifData().empty())
        return deferred(heif.has_exif ? QStringLiteral("HEIF EXIF block that libexiv2 did not read")
                                      : QStringLiteral("HEIF EXIF outside an EXIF item"));

    const Exiv2::ExifData &exif = image.exifData();
    QHash<QString, QByteArray> main_values;
    QSet<QString> elsewhere;
    Candidates candidates;
    bool maker_note = false;
    bool maker_note_read = false; // libexiv2 took the notes apart
    bool maker_note_serial = false; // and found a serial number in them
    bool maker_note_model = false; // or a model
    QByteArray make_text;
    QByteArray maker_note_start; // the notes' first bytes, when libexiv2 left them whole
    bool maker_notes_with_columns = false;
    bool photoshop_block = false;
    for (const Exiv2::Exifdatum &datum : exif) {
        const std::string group = datum.groupName();
        if (Exiv2::ExifTags::isMakerGroup(group) || datum.tag() == 0x927c) {
            maker_note = true;
            if (datum.tag() == 0x927c && !Exiv2::ExifTags::isMakerGroup(group))
                maker_note_start = raw_bytes(datum).left(16);
            if (Exiv2::ExifTags::isMakerGroup(group) && group != "MakerNote") {
                maker_note_read = true;
                maker_note_serial = maker_note_serial || is_one_of(kMakerNoteSerials, group, datum.tag());
                maker_note_model = maker_note_model || is_one_of(kMakerNoteModels, group, datum.tag());
            }
            continue;
        }
        if (datum.tag() == 0x010f && group == "Image") {
            make_text = QByteArray::fromStdString(datum.toString());
            if (maker_note_names_columns(make_text))
                maker_notes_with_columns = true;
        }
        const quint16 number = datum.tag();
        // Another tag ExifTool names SerialNumber, which the reader does not weigh.
        if (number == 0xfde9)
            return deferred(QStringLiteral("serial number in tag 0xfde9"));
        if ((number == 0x83bb || number == 0x02bc) && group == "Image" && container != Container::Tiff)
            return deferred(QStringLiteral("IPTC or XMP inside the EXIF block"));
        if (number == 0x8649 && group == "Image")
            photoshop_block = true;
        if ((number == 0x0100 || number == 0x0101) && container != Container::Tiff
            && container != Container::Jpeg) {
            // Only a full-resolution IFD's size could outrank the image's own; any other must agree.
            candidates.add(number == 0x0100 ? QStringLiteral("ImageWidth") : QStringLiteral("ImageHeight"),
                QString::number(datum.toLong(0)));
        }
        for (const UsedTag &used : kUsedTags) {
            if (used.number != number)
                continue;
            const QString column = QString::fromLatin1(used.column);
            const bool date = number == 0x9003 || number == 0x9004;
            if (date) {
                if (datum.typeId() != Exiv2::asciiString)
                    return deferred(QStringLiteral("%1 stored with an unusual type").arg(column));
                const std::optional<LocalDateTime> date = exif_date(up_to_nul(raw_bytes(datum)));
                if (!date)
                    return deferred(QStringLiteral("%1 not in the usual date form").arg(column));
                candidates.add(column, *date);
                continue;
            }
            if (group != used.main_group) {
                // Outside a JPEG, which of two places ExifTool keeps is not verified here.
                if (container != Container::Jpeg)
                    return deferred(QStringLiteral("%1 also outside the main IFDs").arg(column));
                elsewhere.insert(column);
                continue;
            }
            const bool wanted_type = number == 0x9286 ? datum.typeId() == Exiv2::undefined
                                                      : datum.typeId() == Exiv2::asciiString;
            if (!wanted_type)
                return deferred(QStringLiteral("%1 stored with an unusual type").arg(column));
            if (main_values.contains(column))
                return deferred(QStringLiteral("%1 stored twice").arg(column));
            main_values.insert(column, raw_bytes(datum));
        }
    }
    if (photoshop_block)
        return deferred(QStringLiteral("Photoshop block in IFD0, whose contents ExifTool also reads"));
    if (maker_note && maker_notes_with_columns)
        return deferred(QStringLiteral("maker notes of a make whose notes ExifTool reads dates from"));

    // XMP that names one of the program's tags is weighed against the other places of its column;
    // any other such property, or XMP that does not parse, goes to ExifTool. The packet is read
    // here, from the file's own bytes.
    if (layout.has_xmp) {
        const std::optional<QList<XmpProperty>> properties = xmp_properties(layout.xmp);
        if (!properties)
            return deferred(QStringLiteral("XMP that does not parse"));
        for (const XmpProperty &property : *properties) {
            if (!xmp_name_is_used(property))
                continue;
            // ExifTool files the XMP of another item (a gain map) under a document of its own.
            if (heif.xmp_of_other_item)
                return deferred(
                    QStringLiteral("HEIF XMP of an item other than the primary one, named like a column"));
            const UsedXmp *known = nullptr;
            for (const UsedXmp &used : kUsedXmp) {
                if (property.ns == QLatin1String(used.ns) && property.name == QLatin1String(used.name))
                    known = &used;
            }
            const QString path = QStringList(QStringList { property.name } + property.inner).join(u'/');
            if (!known || !property.simple)
                return deferred(QStringLiteral("XMP holds %1 (%2)").arg(path, property.ns));
            const QByteArray text = property.value.toLatin1();
            if (!plain_ascii(text) || property.value != QString::fromLatin1(text))
                return deferred(QStringLiteral("XMP %1 that is not plain ASCII").arg(path));
            const QString column = QString::fromLatin1(known->column);
            if (known->date) {
                const std::optional<LocalDateTime> date = xmp_date(text);
                if (!date)
                    return deferred(QStringLiteral("XMP %1 not in the usual date form").arg(path));
                candidates.add(column, *date);
            } else {
                candidates.add(column, QString::fromLatin1(text));
            }
        }
    }

    MetadataFacts facts;
    // A date that differs between its places is ExifTool's to choose; the first column that has
    // one gives the capture time.
    bool dated = false;
    for (const char *column : { "DateTimeOriginal", "CreateDate", "DateTimeDigitized", "DateCreated" }) {
        bool differ = false;
        const QString name = QString::fromLatin1(column);
        const std::optional<LocalDateTime> date = candidates.agreed_date(name, differ);
        if (differ)
            return deferred(QStringLiteral("%1 differs between the places that hold it").arg(name));
        // ExifTool's column of photoshop:DateCreated is not one the capture time is taken from.
        if (date && !dated && name != QLatin1String("DateCreated")) {
            facts.capture_time = *date;
            dated = true;
        }
    }
    for (const QString &column : std::as_const(elsewhere)) {
        if (main_values.value(column).isEmpty())
            return deferred(QStringLiteral("%1 only outside the main IFDs").arg(column));
    }
    const bool has_original = candidates.has(QStringLiteral("DateTimeOriginal"));
    if (maker_note && (!has_original || !candidates.has(QStringLiteral("CreateDate"))))
        return deferred(QStringLiteral("maker notes and no EXIF capture time"));

    QStringList keywords;
    for (const Exiv2::Iptcdatum &datum : image.iptcData()) {
        // ExifTool joins an IPTC date and time into a capture time when no other place has one.
        if (!has_original
            && (datum.key() == "Iptc.Application2.TimeCreated"
                || datum.key() == "Iptc.Application2.DateCreated"))
            return deferred(QStringLiteral("IPTC creation date and no capture time"));
        if (datum.key() != "Iptc.Application2.Keywords")
            continue;
        const QByteArray text = QByteArray::fromStdString(datum.toString());
        if (!plain_ascii(text))
            return deferred(QStringLiteral("IPTC keywords that are not plain ASCII"));
        keywords.append(QString::fromLatin1(text));
    }
    facts.keywords = keywords.join(QStringLiteral(", "));

    const auto ascii_column = [&](const char *column) -> std::optional<QString> {
        const auto value = main_values.constFind(QString::fromLatin1(column));
        if (value == main_values.constEnd())
            return QString();
        const QByteArray text = up_to_nul(*value);
        if (!plain_ascii(text))
            return std::nullopt;
        return QString::fromLatin1(text);
    };
    const std::optional<QString> description = ascii_column("ImageDescription");
    if (!description)
        return deferred(QStringLiteral("image description that is not plain ASCII"));
    facts.image_description = *description;
    if (const auto comment = main_values.constFind(QStringLiteral("UserComment"));
        comment != main_values.constEnd()) {
        QString why;
        const std::optional<QString> text = user_comment(*comment, why);
        if (!text)
            return deferred(why);
        facts.user_comment = *text;
    }

    // The size as ExifTool reports it for the container.
    QSize size;
    if (container == Container::Jpeg) {
        // In a JPEG, ExifTool's size is the frame's, whatever IFD0 or IFD1 say.
        if (image.pixelWidth() == 0 && image.pixelHeight() == 0)
            return deferred(QStringLiteral("no image size in the JPEG frame"));
        size = QSize(image.pixelWidth(), image.pixelHeight());
    } else if (container == Container::Tiff) {
        QString why;
        const std::optional<QSize> found = tiff_size(exif, why);
        if (!found)
            return deferred(why);
        size = *found;
    } else {
        // The image's own size is found first (PNG) or outranks EXIF's (HEIF); an EXIF or XMP size
        // that differs could still win in an IFD that calls itself the full-resolution image.
        size = container == Container::Png ? layout.size : heif.size;
    }
    for (const auto &[column, value] : { std::pair { QStringLiteral("ImageWidth"), size.width() },
             { QStringLiteral("ImageHeight"), size.height() } }) {
        for (const QString &other : candidates.values.value(column)) {
            if (other != QString::number(value))
                return deferred(QStringLiteral("%1 differs between the places that hold it").arg(column));
        }
    }
    facts.width = size.width();
    facts.height = size.height();

    // The camera: ExifTool drops the blanks that pad a make or a model (it keeps those of a serial
    // number, as of a description); every other place that names one must agree.
    const auto camera_column = [&](const char *column, QString &value) -> QString {
        const QString name = QString::fromLatin1(column);
        const bool padded = name != QLatin1String("SerialNumber");
        std::optional<QString> text = ascii_column(column);
        while (padded && text && text->endsWith(u' '))
            text->chop(1);
        if (!text || (padded && text->startsWith(u' ')))
            return QStringLiteral("%1 that is not plain ASCII").arg(name);
        for (const QString &other : candidates.values.value(name)) {
            if (other != *text)
                return QStringLiteral("%1 differs between the places that hold it").arg(name);
        }
        if (!main_values.contains(name) && candidates.has(name))
            return QStringLiteral("%1 only in XMP").arg(name);
        value = *text;
        return QString();
    };
    for (const auto &[column, value] : { std::pair<const char *, QString *> { "Make", &facts.make },
             { "Model", &facts.model }, { "SerialNumber", &facts.serial } }) {
        const QString why = camera_column(column, *value);
        if (!why.isEmpty())
            return deferred(why);
    }
    // ExifTool takes EXIF's serial number over the notes'; without one, it gives the notes' (in
    // its own print). Which model it keeps when the notes name one too is not verified here.
    if (maker_note_serial && facts.serial.isEmpty())
        return deferred(QStringLiteral("serial number in the maker notes"));
    if (maker_note_model)
        return deferred(QStringLiteral("model in the maker notes"));
    if (maker_note && !maker_note_read && facts.serial.isEmpty()
        && !maker_note_without_serial(make_text, maker_note_start))
        return deferred(QStringLiteral("maker notes the reader cannot look into for a serial number"));
    if (!dated)
        return deferred(QStringLiteral("no capture time where the reader looks"));
    return NativeStillRead { facts, QString() };
}

template <typename Open> NativeStillRead read_guarded(Open open)
{
    set_up_once();
    t_complaints = 0;
    t_first_complaint.clear();
    try {
        auto image = open();
        if (!image.get())
            return deferred(QStringLiteral("libexiv2 cannot open it"));
        return read_opened(*image);
    } catch (const Exiv2::AnyError &error) {
        return deferred(QStringLiteral("libexiv2 failed: %1").arg(QString::fromStdString(error.what())));
    } catch (const std::exception &error) {
        return deferred(QStringLiteral("libexiv2 failed: %1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        return deferred(QStringLiteral("libexiv2 failed"));
    }
}

} // namespace

namespace native_still_reader {

bool tries(const QString &path)
{
    static const QStringList suffixes
        = { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"), QStringLiteral("tiff"),
              QStringLiteral("png"), QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("hif"),
              QStringLiteral("avif"), QStringLiteral("dng"), QStringLiteral("nef"), QStringLiteral("cr2") };
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot >= 0 && suffixes.contains(path.mid(dot + 1), Qt::CaseInsensitive);
}

NativeStillRead read_file(const QString &path)
{
    if (!tries(path)) {
        if (path.endsWith(QLatin1String(".cr3"), Qt::CaseInsensitive))
            return deferred(
                QStringLiteral("CR3: ExifTool also reads the dates and duration of its movie box"));
        return deferred(QStringLiteral("format not read natively"));
    }
    const std::string name = QFile::encodeName(path).toStdString();
    return read_guarded([&name] { return Exiv2::ImageFactory::open(name); });
}

NativeStillRead read_bytes(const QByteArray &bytes)
{
    return read_guarded([&bytes] {
        return Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
    });
}

QList<NativeStillRead> read_files(const QStringList &paths, const std::function<bool()> &cancel, int threads,
    const std::function<void(qsizetype)> &before_read)
{
    if (paths.isEmpty())
        return {};
    std::vector<NativeStillRead> results(size_t(paths.size()));
    set_up_once();
    if (threads <= 0)
        threads = std::clamp(QThread::idealThreadCount(), 2, 4);
    threads = int(std::min<qsizetype>(threads, paths.size()));
    std::atomic<qsizetype> next { 0 };
    std::atomic<bool> stop { false };
    std::mutex done_mutex;
    std::condition_variable done_signal;
    int working = threads;
    const auto work = [&] {
        // The readers look at the stop between files and inside their long walks.
        set_stop_flag(&stop);
        for (;;) {
            if (stop)
                break;
            const qsizetype index = next.fetch_add(1);
            if (index >= paths.size())
                break;
            if (before_read)
                before_read(index);
            results[size_t(index)] = read_file(paths.at(index));
        }
        set_stop_flag(nullptr);
        const std::lock_guard lock(done_mutex);
        --working;
        done_signal.notify_all();
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < threads; ++i)
        readers.emplace_back(work);
    // The stop test belongs to the calling thread: it asks it often while the readers work, so that
    // a stop is seen within a fraction of a second however long one file takes.
    {
        std::unique_lock lock(done_mutex);
        while (working > 0) {
            if (cancel && !stop) {
                lock.unlock();
                if (cancel())
                    stop = true;
                lock.lock();
            }
            done_signal.wait_for(lock, std::chrono::milliseconds(50), [&working] { return working == 0; });
        }
    }
    for (std::thread &reader : readers)
        reader.join();
    if (stop) {
        for (NativeStillRead &result : results) {
            if (!result.facts && result.deferral.isEmpty())
                result.deferral = QStringLiteral("stopped");
        }
    }
    return QList<NativeStillRead>(
        std::make_move_iterator(results.begin()), std::make_move_iterator(results.end()));
}

QString reader_key()
{
    return QStringLiteral("exiv2 %1|stills %2|DateTimeOriginal,CreateDate,Keywords,ImageDescription,"
                          "UserComment,ImageWidth,ImageHeight,Make,Model,SerialNumber")
        .arg(QString::fromStdString(Exiv2::versionString()))
        .arg(kReaderRevision);
}

bool is_native_key(const QString &reader)
{
    return reader.startsWith(QLatin1String("exiv2 "));
}

} // namespace native_still_reader

#pragma GCC diagnostic pop
