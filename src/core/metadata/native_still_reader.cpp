#include "metadata/native_still_reader.h"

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
#include <mutex>
#include <thread>
#include <vector>

// libexiv2 0.27 still names std::auto_ptr in its headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// Raise when the rows this reader gives change, so that no row of the old reader answers.
constexpr int kReaderRevision = 3;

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

QByteArray raw_bytes(const Exiv2::Exifdatum &datum)
{
    const long size = datum.size();
    if (size <= 0)
        return {};
    std::vector<Exiv2::byte> buffer(size_t(size), 0);
    datum.copy(buffer.data(), Exiv2::littleEndian);
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), qsizetype(buffer.size()));
}

QByteArray up_to_nul(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

bool plain_ascii(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// "YYYY:MM:DD HH:MM:SS" as ExifTool prints it with the program's date layout; nothing for any
// other shape (ExifTool prints those as they stand, and the capture-time parser rejects them).
std::optional<QString> formatted_date(const QByteArray &value)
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
    const int year = number(0, 4);
    const QDate date(year, number(5, 2), number(8, 2));
    if (year < 1000 || !date.isValid() || number(11, 2) > 23 || number(14, 2) > 59 || number(17, 2) > 59)
        return std::nullopt;
    return QStringLiteral("%1-%2-%3_%4.%5.%6")
        .arg(QString::fromLatin1(value.mid(0, 4)), QString::fromLatin1(value.mid(5, 2)),
            QString::fromLatin1(value.mid(8, 2)), QString::fromLatin1(value.mid(11, 2)),
            QString::fromLatin1(value.mid(14, 2)), QString::fromLatin1(value.mid(17, 2)));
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

// The columns the program uses, as ExifTool's CSV names them.
const QStringList &used_columns()
{
    static const QStringList columns = { QStringLiteral("DateTimeOriginal"), QStringLiteral("CreateDate"),
        QStringLiteral("DateTimeDigitized"), QStringLiteral("DateCreated"), QStringLiteral("CreationDate"),
        QStringLiteral("MediaCreateDate"), QStringLiteral("TrackCreateDate"), QStringLiteral("Keywords"),
        QStringLiteral("ImageDescription"), QStringLiteral("UserComment"), QStringLiteral("ImageWidth"),
        QStringLiteral("ImageLength"), QStringLiteral("ImageHeight"), QStringLiteral("Make"),
        QStringLiteral("Duration") };
    return columns;
}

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
};

// XMP properties whose value the native reader weighs against the other places of the same column
// (ExifTool names them by the column; a date is printed the way an EXIF date is).
struct UsedXmp {
    const char *key;
    const char *column;
    bool date;
};
constexpr UsedXmp kUsedXmp[] = {
    { "Xmp.exif.DateTimeOriginal", "DateTimeOriginal", true },
    { "Xmp.xmp.CreateDate", "CreateDate", true },
    { "Xmp.exif.DateTimeDigitized", "DateTimeDigitized", true },
    { "Xmp.photoshop.DateCreated", "DateCreated", true },
    { "Xmp.tiff.Make", "Make", false },
    { "Xmp.tiff.ImageWidth", "ImageWidth", false },
    { "Xmp.tiff.ImageLength", "ImageHeight", false },
};

// XMP properties named like a column the program reads (ExifTool calls tiff:ImageLength
// ImageHeight): ExifTool weighs them against EXIF in ways not verified here.
bool xmp_name_is_used(const std::string &path)
{
    static const QRegularExpression separators(QStringLiteral("[/.\\[\\]:]"));
    const QString text = QString::fromStdString(path);
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        if (used_columns().contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// An XMP date as ExifTool prints it with the program's layout: "YYYY-MM-DDTHH:MM:SS", then
// optionally a fraction and a zone, both of which ExifTool's layout leaves out. Nothing for other
// shapes (a date alone, minutes without seconds), which ExifTool completes in its own way.
std::optional<QString> formatted_xmp_date(const QByteArray &value)
{
    static const QRegularExpression shape(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})?$"));
    const QRegularExpressionMatch match = shape.match(QString::fromLatin1(value));
    if (!match.hasMatch())
        return std::nullopt;
    return formatted_date(QStringLiteral("%1:%2:%3 %4:%5:%6")
                              .arg(match.captured(1), match.captured(2), match.captured(3), match.captured(4),
                                  match.captured(5), match.captured(6))
                              .toLatin1());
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

// Reads parts of the file libexiv2 has open, by offset, never past its end.
class ByteSource
{
public:
    explicit ByteSource(Exiv2::BasicIo &io)
        : m_io(io)
    {
        m_open = m_io.open() == 0;
        m_size = m_open ? quint64(m_io.size()) : 0;
    }
    ~ByteSource()
    {
        if (m_open)
            m_io.close();
    }
    ByteSource(const ByteSource &) = delete;
    ByteSource &operator=(const ByteSource &) = delete;

    quint64 size() const { return m_size; }
    // `length` bytes from `offset`, or nothing when they are not all there.
    std::optional<QByteArray> read(quint64 offset, quint64 length)
    {
        if (!m_open || offset > m_size || length > m_size - offset || length > kMaxRead)
            return std::nullopt;
        QByteArray bytes(qsizetype(length), Qt::Uninitialized);
        if (m_io.seek(int64_t(offset), Exiv2::BasicIo::beg) != 0)
            return std::nullopt;
        if (length > 0
            && m_io.read(reinterpret_cast<Exiv2::byte *>(bytes.data()), long(length)) != long(length))
            return std::nullopt;
        return bytes;
    }

    static constexpr quint64 kMaxRead = 16 * 1024 * 1024;

private:
    Exiv2::BasicIo &m_io;
    bool m_open = false;
    quint64 m_size = 0;
};

quint32 big_endian_32(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&bytes](qsizetype i) { return quint32(static_cast<unsigned char>(bytes.at(i))); };
    return (byte(at) << 24) | (byte(at + 1) << 16) | (byte(at + 2) << 8) | byte(at + 3);
}

quint16 big_endian_16(const QByteArray &bytes, qsizetype at)
{
    return quint16((quint16(static_cast<unsigned char>(bytes.at(at))) << 8)
        | quint16(static_cast<unsigned char>(bytes.at(at + 1))));
}

// One box of an ISO base media file: its type and where its content lies.
struct Box {
    QByteArray type;
    quint64 content = 0;
    quint64 end = 0;
};

// The boxes one after another in [from, to) of `bytes`; nothing when one runs past the end.
std::optional<QList<Box>> boxes_in(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    QList<Box> boxes;
    qsizetype at = from;
    while (at < to) {
        if (to - at < 8)
            return std::nullopt;
        quint64 size = big_endian_32(bytes, at);
        qsizetype header = 8;
        if (size == 1) {
            if (to - at < 16)
                return std::nullopt;
            size = (quint64(big_endian_32(bytes, at + 8)) << 32) | big_endian_32(bytes, at + 12);
            header = 16;
        } else if (size == 0) {
            size = quint64(to - at);
        }
        if (size < quint64(header) || size > quint64(to - at))
            return std::nullopt;
        boxes.append({ bytes.mid(at + 4, 4), quint64(at + header), quint64(at) + size });
        at += qsizetype(size);
    }
    return boxes;
}

// A number of `width` bytes (0, 4 or 8), big-endian, from `at` on; nothing past the end.
std::optional<quint64> big_endian_n(const QByteArray &bytes, qsizetype &at, int width)
{
    if (width != 0 && width != 4 && width != 8)
        return std::nullopt;
    if (bytes.size() - at < width)
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    at += width;
    return value;
}

// The string up to a NUL from `at` on (moving past the NUL); nothing when no NUL ends it.
std::optional<QByteArray> nul_ended(const QByteArray &bytes, qsizetype &at)
{
    const qsizetype end = bytes.indexOf('\0', at);
    if (end < 0)
        return std::nullopt;
    const QByteArray text = bytes.mid(at, end - at);
    at = end + 1;
    return text;
}

// True when libexiv2 reads the same EXIF and XMP items of a HEIF as ExifTool: at most one of
// each, describing the primary item (or no item), each in one piece of this file, and the EXIF
// block's TIFF header where ExifTool's header length puts it (libexiv2 takes the first "II" or
// "MM" it finds instead). The reason to defer otherwise.
bool heif_metadata_items_agree(const QByteArray &meta, const QList<Box> &children, quint32 primary,
    ByteSource &source, const Exiv2::Image &image, QString &why)
{
    const auto fail = [&why](const char *reason) {
        why = QString::fromLatin1(reason);
        return false;
    };
    const auto content_of = [&meta](const Box &box) {
        return meta.mid(qsizetype(box.content), qsizetype(box.end - box.content));
    };
    std::optional<quint32> exif_item;
    std::optional<quint32> xmp_item;
    QSet<quint32> items;
    struct Place {
        quint64 offset = 0;
        quint64 length = 0;
    };
    QHash<quint32, std::optional<Place>> places; // item → its one piece in this file, if it has one
    QHash<quint32, QList<quint32>> describes; // item → the items it describes
    int item_lists = 0;
    int location_lists = 0;
    int reference_lists = 0;
    for (const Box &box : children) {
        const QByteArray content = content_of(box);
        if (box.type == "iinf") {
            if (++item_lists > 1 || content.size() < 6)
                return fail("HEIF item list that does not parse");
            const qsizetype first = content.at(0) == 0 ? 6 : 8;
            const std::optional<QList<Box>> entries = boxes_in(content, first, content.size());
            if (!entries)
                return fail("HEIF item list that does not parse");
            for (const Box &entry : *entries) {
                if (entry.type != "infe")
                    continue;
                const QByteArray body
                    = content.mid(qsizetype(entry.content), qsizetype(entry.end - entry.content));
                if (body.size() < 4)
                    return fail("HEIF item entry that does not parse");
                const int version = static_cast<unsigned char>(body.at(0));
                if (version != 2 && version != 3)
                    return fail("HEIF item entry of an old form");
                const qsizetype id_size = version == 2 ? 2 : 4;
                if (body.size() < 4 + id_size + 6)
                    return fail("HEIF item entry that does not parse");
                const quint32 item = id_size == 2 ? big_endian_16(body, 4) : big_endian_32(body, 4);
                qsizetype at = 4 + id_size;
                const quint16 protection = big_endian_16(body, at);
                const QByteArray type = body.mid(at + 2, 4);
                at += 6;
                if (items.contains(item))
                    return fail("HEIF with two entries for one item");
                items.insert(item);
                if (type != "Exif" && type != "mime")
                    continue;
                QByteArray content_type;
                QByteArray encoding;
                if (type == "mime") {
                    const std::optional<QByteArray> name = nul_ended(body, at);
                    const std::optional<QByteArray> given = name ? nul_ended(body, at) : std::nullopt;
                    if (!given)
                        return fail("HEIF item entry that does not parse");
                    content_type = *given;
                    encoding = nul_ended(body, at).value_or(body.mid(at));
                    if (content_type != "application/rdf+xml")
                        return fail("HEIF item of type mime that is not XMP");
                }
                if (protection != 0 || !encoding.isEmpty())
                    return fail("HEIF metadata item that is protected or encoded");
                std::optional<quint32> &slot = type == "Exif" ? exif_item : xmp_item;
                if (slot)
                    return fail("HEIF with two EXIF or two XMP items");
                slot = item;
            }
        } else if (box.type == "iloc") {
            if (++location_lists > 1 || content.size() < 8)
                return fail("HEIF item locations that do not parse");
            const int version = static_cast<unsigned char>(content.at(0));
            if (version > 2)
                return fail("HEIF item locations of an unknown form");
            const quint16 sizes = big_endian_16(content, 4);
            const int offset_size = sizes >> 12;
            const int length_size = (sizes >> 8) & 0x0f;
            const int base_size = (sizes >> 4) & 0x0f;
            const int index_size = version == 0 ? 0 : sizes & 0x0f;
            if (version == 2 && content.size() < 10)
                return fail("HEIF item locations that do not parse");
            const quint64 entries = version < 2 ? big_endian_16(content, 6) : big_endian_32(content, 6);
            qsizetype at = version < 2 ? 8 : 10;
            for (quint64 e = 0; e < entries; ++e) {
                quint32 item = 0;
                if (version < 2) {
                    if (content.size() - at < 2)
                        return fail("HEIF item locations that do not parse");
                    item = big_endian_16(content, at);
                    at += 2;
                } else {
                    const std::optional<quint64> id = big_endian_n(content, at, 4);
                    if (!id)
                        return fail("HEIF item locations that do not parse");
                    item = quint32(*id);
                }
                int method = 0;
                if (version >= 1) {
                    if (content.size() - at < 2)
                        return fail("HEIF item locations that do not parse");
                    method = big_endian_16(content, at) & 0x0f;
                    at += 2;
                }
                if (content.size() - at < 2)
                    return fail("HEIF item locations that do not parse");
                const quint16 reference = big_endian_16(content, at);
                at += 2;
                const std::optional<quint64> base = big_endian_n(content, at, base_size);
                if (!base || content.size() - at < 2)
                    return fail("HEIF item locations that do not parse");
                const quint16 extents = big_endian_16(content, at);
                at += 2;
                std::optional<Place> place;
                for (quint16 x = 0; x < extents; ++x) {
                    const std::optional<quint64> index = big_endian_n(content, at, index_size);
                    const std::optional<quint64> offset
                        = index ? big_endian_n(content, at, offset_size) : std::nullopt;
                    const std::optional<quint64> length
                        = offset ? big_endian_n(content, at, length_size) : std::nullopt;
                    if (!length)
                        return fail("HEIF item locations that do not parse");
                    if (x == 0 && *offset <= std::numeric_limits<quint64>::max() - *base)
                        place = Place { *base + *offset, *length };
                }
                if (places.contains(item))
                    return fail("HEIF with two locations for one item");
                places.insert(item, method == 0 && reference == 0 && extents == 1 ? place : std::nullopt);
            }
        } else if (box.type == "iref") {
            if (++reference_lists > 1 || content.size() < 4)
                return fail("HEIF item references that do not parse");
            const int id_size = content.at(0) == 0 ? 2 : 4;
            const std::optional<QList<Box>> references = boxes_in(content, 4, content.size());
            if (!references)
                return fail("HEIF item references that do not parse");
            for (const Box &reference : *references) {
                if (reference.type != "cdsc")
                    continue;
                const QByteArray body
                    = content.mid(qsizetype(reference.content), qsizetype(reference.end - reference.content));
                if (body.size() < id_size + 2)
                    return fail("HEIF item references that do not parse");
                const auto id_at = [&body, id_size](qsizetype at) {
                    return id_size == 2 ? quint32(big_endian_16(body, at)) : big_endian_32(body, at);
                };
                const quint32 from = id_at(0);
                const quint16 count = big_endian_16(body, id_size);
                if (body.size() != id_size + 2 + qsizetype(count) * id_size)
                    return fail("HEIF item references that do not parse");
                for (quint16 c = 0; c < count; ++c)
                    describes[from].append(id_at(id_size + 2 + qsizetype(c) * id_size));
            }
        }
    }

    // ExifTool files what describes only other items (a phone's gain map) under a document of its
    // own, which libexiv2 does not tell apart.
    const auto of_other_item
        = [&](quint32 item) { return describes.contains(item) && !describes.value(item).contains(primary); };
    // The bytes of a metadata item, from its one piece in this file.
    const auto item_bytes = [&](quint32 item, const char *kind) -> std::optional<QByteArray> {
        const std::optional<Place> place = places.value(item);
        if (!place || place->length == 0) {
            why = QStringLiteral("HEIF %1 not in one piece of the file").arg(QLatin1String(kind));
            return std::nullopt;
        }
        std::optional<QByteArray> bytes = source.read(place->offset, place->length);
        if (!bytes)
            why = QStringLiteral("HEIF %1 too large or past the end of the file").arg(QLatin1String(kind));
        return bytes;
    };
    // What libexiv2 found elsewhere (a box of its own) is not known to be read alike.
    if (!exif_item && !image.exifData().empty())
        return fail("HEIF EXIF outside an EXIF item");
    if (!xmp_item && !image.xmpPacket().empty())
        return fail("HEIF XMP outside an XMP item");
    if (exif_item) {
        if (of_other_item(*exif_item))
            return fail("HEIF EXIF of an item other than the primary one");
        const std::optional<QByteArray> block = item_bytes(*exif_item, "EXIF");
        if (!block)
            return false;
        const auto tiff_at = [&block](qsizetype at) {
            const QByteArray head = block->mid(at, 4);
            return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4);
        };
        // Where ExifTool starts: at a TIFF header or "Exif\0\0" that comes first, else after the
        // header length the block begins with.
        quint64 start = 0;
        if (tiff_at(0))
            start = 0;
        else if (block->startsWith(QByteArray("Exif\0\0", 6)))
            start = 6;
        else if (block->size() >= 4)
            start = 4 + quint64(big_endian_32(*block, 0));
        else
            return fail("HEIF EXIF block cut short");
        if (start + 8 >= quint64(block->size()) || !tiff_at(qsizetype(start)))
            return fail("HEIF EXIF block without a TIFF header where ExifTool looks");
        for (qsizetype at = 0; at < qsizetype(start); ++at) {
            const char c = block->at(at);
            if ((c == 'I' || c == 'M') && block->at(at + 1) == c)
                return fail("HEIF EXIF block with a TIFF byte order mark before its TIFF header");
        }
        if (image.exifData().empty())
            return fail("HEIF EXIF block that libexiv2 did not read");
    }
    if (xmp_item) {
        const std::optional<QByteArray> packet = item_bytes(*xmp_item, "XMP");
        if (!packet)
            return false;
        // libexiv2 keeps the packet it has rewritten, not the item's bytes: its properties must
        // be the item's.
        Exiv2::XmpData from_item;
        if (Exiv2::XmpParser::decode(from_item, packet->toStdString()) != 0)
            return fail("HEIF XMP that libexiv2 did not parse");
        const Exiv2::XmpData &read = image.xmpData();
        if (from_item.count() != read.count()
            || !std::equal(from_item.begin(), from_item.end(), read.begin(),
                [](const Exiv2::Xmpdatum &one, const Exiv2::Xmpdatum &other) {
                    return one.key() == other.key() && one.typeId() == other.typeId()
                        && one.toString() == other.toString();
                }))
            return fail("HEIF XMP that libexiv2 read from another place");
        if (of_other_item(*xmp_item)) {
            for (const Exiv2::Xmpdatum &datum : read) {
                if (xmp_name_is_used(datum.key()))
                    return fail("HEIF XMP of an item other than the primary one, named like a column");
            }
        }
    }
    return true;
}

// The size ExifTool gives a HEIF image: the spatial extent of its primary item (or of no item at
// all), as the file's boxes say, once its EXIF and XMP items are known to be read alike; the
// reason to defer otherwise.
std::optional<QSize> heif_primary_size(ByteSource &source, const Exiv2::Image &image, QString &why)
{
    // The top-level boxes, read header by header: the image data is never read.
    QByteArray meta;
    bool has_meta = false;
    quint64 at = 0;
    while (at < source.size()) {
        const std::optional<QByteArray> head = source.read(at, std::min<quint64>(16, source.size() - at));
        if (!head || head->size() < 8) {
            why = QStringLiteral("HEIF box cut short");
            return std::nullopt;
        }
        quint64 size = big_endian_32(*head, 0);
        quint64 header = 8;
        if (size == 1) {
            if (head->size() < 16) {
                why = QStringLiteral("HEIF box cut short");
                return std::nullopt;
            }
            size = (quint64(big_endian_32(*head, 8)) << 32) | big_endian_32(*head, 12);
            header = 16;
        } else if (size == 0) {
            size = source.size() - at;
        }
        if (size < header || size > source.size() - at) {
            why = QStringLiteral("HEIF box runs past the end of the file");
            return std::nullopt;
        }
        const QByteArray type = head->mid(4, 4);
        if (type == "moov") {
            why = QStringLiteral("HEIF with a movie box, whose dates ExifTool also reads");
            return std::nullopt;
        }
        if (type == "meta") {
            if (has_meta) {
                why = QStringLiteral("HEIF with two meta boxes");
                return std::nullopt;
            }
            const std::optional<QByteArray> content = source.read(at + header, size - header);
            if (!content) {
                why = QStringLiteral("HEIF meta box too large or cut short");
                return std::nullopt;
            }
            meta = *content;
            has_meta = true;
        }
        at += size;
    }
    if (!has_meta || meta.size() < 4) {
        why = QStringLiteral("HEIF without a meta box");
        return std::nullopt;
    }

    const auto fail = [&why](const char *reason) {
        why = QString::fromLatin1(reason);
        return std::nullopt;
    };
    const std::optional<QList<Box>> children = boxes_in(meta, 4, meta.size());
    if (!children)
        return fail("HEIF meta box that does not parse");
    std::optional<quint32> primary;
    QList<std::pair<QByteArray, QByteArray>> properties; // type, content, in index order (from 1)
    QHash<quint32, QList<quint32>> associations; // item → property indices
    bool seen_properties = false;
    for (const Box &box : *children) {
        const QByteArray content = meta.mid(qsizetype(box.content), qsizetype(box.end - box.content));
        if (box.type == "pitm") {
            const bool wide = content.size() >= 1 && content.at(0) != 0;
            if (primary || content.size() < (wide ? 8 : 6))
                return fail("HEIF primary item that does not parse");
            primary = wide ? big_endian_32(content, 4) : big_endian_16(content, 4);
        } else if (box.type == "iprp") {
            if (seen_properties)
                return fail("HEIF with two property boxes");
            seen_properties = true;
            const std::optional<QList<Box>> parts = boxes_in(content, 0, content.size());
            if (!parts)
                return fail("HEIF property box that does not parse");
            int containers = 0;
            int maps = 0;
            for (const Box &part : *parts) {
                const QByteArray body
                    = content.mid(qsizetype(part.content), qsizetype(part.end - part.content));
                if (part.type == "ipco") {
                    if (++containers > 1)
                        return fail("HEIF with two property containers");
                    const std::optional<QList<Box>> list = boxes_in(body, 0, body.size());
                    if (!list)
                        return fail("HEIF property container that does not parse");
                    for (const Box &property : *list)
                        properties.append({ property.type,
                            body.mid(
                                qsizetype(property.content), qsizetype(property.end - property.content)) });
                } else if (part.type == "ipma") {
                    if (++maps > 1)
                        return fail("HEIF with two property maps");
                    if (body.size() < 8)
                        return fail("HEIF property map that does not parse");
                    const int version = static_cast<unsigned char>(body.at(0));
                    const bool wide_index = (static_cast<unsigned char>(body.at(3)) & 1) != 0;
                    const quint32 entries = big_endian_32(body, 4);
                    qsizetype pos = 8;
                    for (quint32 e = 0; e < entries; ++e) {
                        const qsizetype id_size = version < 1 ? 2 : 4;
                        if (body.size() - pos < id_size + 1)
                            return fail("HEIF property map that does not parse");
                        const quint32 item
                            = id_size == 2 ? big_endian_16(body, pos) : big_endian_32(body, pos);
                        pos += id_size;
                        const int count = static_cast<unsigned char>(body.at(pos++));
                        QList<quint32> &indices = associations[item];
                        for (int a = 0; a < count; ++a) {
                            if (body.size() - pos < (wide_index ? 2 : 1))
                                return fail("HEIF property map that does not parse");
                            const quint32 index = wide_index
                                ? (big_endian_16(body, pos) & 0x7fff)
                                : (static_cast<unsigned char>(body.at(pos)) & 0x7f);
                            pos += wide_index ? 2 : 1;
                            indices.append(index);
                        }
                    }
                }
            }
        }
    }
    if (!primary)
        return fail("HEIF without a primary item");
    if (!heif_metadata_items_agree(meta, *children, *primary, source, image, why))
        return std::nullopt;

    // ExifTool takes every spatial extent of version 0 that belongs to the primary item or to no
    // item, the last one found winning: exactly one is needed here.
    std::optional<QSize> found;
    for (qsizetype index = 0; index < properties.size(); ++index) {
        if (properties.at(index).first != "ispe")
            continue;
        bool other_item = false;
        bool primary_item = false;
        for (auto item = associations.cbegin(); item != associations.cend(); ++item) {
            if (item.value().contains(quint32(index + 1)))
                (item.key() == *primary ? primary_item : other_item) = true;
        }
        if (!primary_item && other_item)
            continue;
        const QByteArray &content = properties.at(index).second;
        if (content.size() < 12 || big_endian_32(content, 0) != 0)
            return fail("HEIF image size of an unusual form");
        if (found)
            return fail("HEIF primary item with two image sizes");
        const quint32 width = big_endian_32(content, 4);
        const quint32 height = big_endian_32(content, 8);
        if (width > quint32(std::numeric_limits<int>::max())
            || height > quint32(std::numeric_limits<int>::max()))
            return fail("HEIF image size out of range");
        found = QSize(int(width), int(height));
    }
    if (!found)
        return fail("HEIF primary item without an image size");
    return found;
}

// What a PNG's chunks say that ExifTool reads beside libexiv2: the header's size, and whether a
// text chunk holds something ExifTool would give one of the program's columns.
std::optional<QSize> png_size(ByteSource &source, QString &why)
{
    const std::optional<QByteArray> head = source.read(0, 33);
    if (!head || !head->startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) || head->mid(12, 4) != "IHDR") {
        why = QStringLiteral("PNG without its header chunk first");
        return std::nullopt;
    }
    const QSize size(int(big_endian_32(*head, 16) & 0x7fffffff), int(big_endian_32(*head, 20) & 0x7fffffff));
    quint64 at = 8;
    while (at < source.size()) {
        const std::optional<QByteArray> chunk
            = source.read(at, std::min<quint64>(8 + 80, source.size() - at));
        if (!chunk || chunk->size() < 8) {
            why = QStringLiteral("PNG chunk cut short");
            return std::nullopt;
        }
        const quint64 length = big_endian_32(*chunk, 0);
        const QByteArray type = chunk->mid(4, 4);
        if (length + 12 > source.size() - at) {
            why = QStringLiteral("PNG chunk runs past the end of the file");
            return std::nullopt;
        }
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            const QByteArray keyword = up_to_nul(chunk->mid(8, qsizetype(std::min<quint64>(length, 80))));
            if (keyword.startsWith("Raw profile type ") && keyword != "Raw profile type exif"
                && keyword != "Raw profile type APP1" && keyword != "Raw profile type iptc"
                && keyword != "Raw profile type xmp") {
                why = QStringLiteral("PNG text chunk '%1'").arg(QString::fromLatin1(keyword));
                return std::nullopt;
            }
            // ExifTool names any other text chunk by its keyword, letters and digits only.
            QString name;
            for (const char c : keyword) {
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                    name.append(QLatin1Char(c));
            }
            for (const QString &column : used_columns()) {
                if (name.startsWith(column, Qt::CaseInsensitive)) {
                    why = QStringLiteral("PNG text chunk '%1'").arg(QString::fromLatin1(keyword));
                    return std::nullopt;
                }
            }
        }
        if (type == "IEND")
            break;
        at += length + 12;
    }
    return size;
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
    bool has(const QString &column) const { return values.contains(column); }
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

NativeStillRead read_opened(Exiv2::Image &image)
{
    const std::optional<Container> container = container_of(image.imageType());
    if (!container)
        return deferred(QStringLiteral("not a JPEG, TIFF, PNG or HEIF inside"));
    image.readMetadata();
    if (t_complaints > 0)
        return deferred(
            QStringLiteral("libexiv2 reported: %1").arg(QString::fromStdString(t_first_complaint).trimmed()));

    const Exiv2::ExifData &exif = image.exifData();
    QHash<QString, QByteArray> main_values;
    QSet<QString> elsewhere;
    Candidates candidates;
    bool maker_note = false;
    bool photoshop_block = false;
    for (const Exiv2::Exifdatum &datum : exif) {
        const std::string group = datum.groupName();
        if (Exiv2::ExifTags::isMakerGroup(group) || datum.tag() == 0x927c) {
            maker_note = true;
            continue;
        }
        const quint16 number = datum.tag();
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
                const std::optional<QString> formatted = formatted_date(up_to_nul(raw_bytes(datum)));
                if (!formatted)
                    return deferred(QStringLiteral("%1 not in the usual date form").arg(column));
                candidates.add(column, *formatted);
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

    // XMP that names one of the program's tags is weighed against the other places of its column;
    // any other such property, or XMP that libexiv2 could not parse, goes to ExifTool.
    if (!image.xmpPacket().empty()) {
        if (image.xmpData().empty())
            return deferred(QStringLiteral("XMP that libexiv2 did not parse"));
        for (const Exiv2::Xmpdatum &datum : image.xmpData()) {
            if (!xmp_name_is_used(datum.key()))
                continue;
            const UsedXmp *known = nullptr;
            for (const UsedXmp &used : kUsedXmp) {
                if (datum.key() == used.key)
                    known = &used;
            }
            if (!known || datum.typeId() != Exiv2::xmpText)
                return deferred(QStringLiteral("XMP holds %1").arg(QString::fromStdString(datum.key())));
            const QByteArray text = QByteArray::fromStdString(datum.toString());
            if (!plain_ascii(text))
                return deferred(
                    QStringLiteral("XMP %1 that is not plain ASCII").arg(QString::fromLatin1(known->key)));
            const QString column = QString::fromLatin1(known->column);
            if (known->date) {
                const std::optional<QString> formatted = formatted_xmp_date(text);
                if (!formatted)
                    return deferred(QStringLiteral("XMP %1 not in the usual date form")
                                        .arg(QString::fromLatin1(known->key)));
                candidates.add(column, *formatted);
            } else {
                candidates.add(column, QString::fromLatin1(text));
            }
        }
    }

    CsvRow row;
    const auto add = [&row](const char *column, const QString &value) {
        // The names share one text each, however many rows hold them.
        const QStringList &names = used_columns();
        const auto name = std::find(names.cbegin(), names.cend(), QLatin1String(column));
        row.names.append(name != names.cend() ? *name : QString::fromLatin1(column));
        row.values.append(value);
    };
    // A date that differs between its places is ExifTool's to choose.
    for (const char *column : { "DateTimeOriginal", "CreateDate", "DateTimeDigitized", "DateCreated" }) {
        const QString name = QString::fromLatin1(column);
        if (!candidates.has(name))
            continue;
        const std::optional<QString> date = candidates.agreed(name);
        if (!date)
            return deferred(QStringLiteral("%1 differs between the places that hold it").arg(name));
        add(column, *date);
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
    if (!keywords.isEmpty())
        add("Keywords", keywords.join(QStringLiteral(", ")));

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
    if (main_values.contains(QStringLiteral("ImageDescription")))
        add("ImageDescription", *description);
    if (const auto comment = main_values.constFind(QStringLiteral("UserComment"));
        comment != main_values.constEnd()) {
        QString why;
        const std::optional<QString> text = user_comment(*comment, why);
        if (!text)
            return deferred(why);
        add("UserComment", *text);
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
        QString why;
        ByteSource source(image.io());
        const std::optional<QSize> found
            = container == Container::Png ? png_size(source, why) : heif_primary_size(source, image, why);
        if (!found)
            return deferred(why);
        size = *found;
    }
    for (const auto &[column, value] : { std::pair { QStringLiteral("ImageWidth"), size.width() },
             { QStringLiteral("ImageHeight"), size.height() } }) {
        for (const QString &other : candidates.values.value(column)) {
            if (other != QString::number(value))
                return deferred(QStringLiteral("%1 differs between the places that hold it").arg(column));
        }
    }
    add("ImageWidth", QString::number(size.width()));
    add("ImageHeight", QString::number(size.height()));

    // ExifTool drops the blanks that pad a make; it keeps those of a description.
    std::optional<QString> make = ascii_column("Make");
    while (make && make->endsWith(u' '))
        make->chop(1);
    if (!make || make->startsWith(u' '))
        return deferred(QStringLiteral("make that is not plain ASCII"));
    for (const QString &other : candidates.values.value(QStringLiteral("Make"))) {
        if (other != *make)
            return deferred(QStringLiteral("Make differs between the places that hold it"));
    }
    if (main_values.contains(QStringLiteral("Make")))
        add("Make", *make);
    else if (candidates.has(QStringLiteral("Make")))
        return deferred(QStringLiteral("Make only in XMP"));
    return NativeStillRead { row, QString() };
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
    const auto work = [&](bool asks_cancel) {
        for (;;) {
            // The stop test belongs to the calling thread; the helpers follow its answer.
            if (asks_cancel && cancel && cancel())
                stop = true;
            if (stop)
                return;
            const qsizetype index = next.fetch_add(1);
            if (index >= paths.size())
                return;
            if (before_read)
                before_read(index);
            results[size_t(index)] = read_file(paths.at(index));
        }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(work, false);
    work(true);
    for (std::thread &helper : helpers)
        helper.join();
    if (stop) {
        for (NativeStillRead &result : results) {
            if (!result.row && result.deferral.isEmpty())
                result.deferral = QStringLiteral("stopped");
        }
    }
    return QList<NativeStillRead>(
        std::make_move_iterator(results.begin()), std::make_move_iterator(results.end()));
}

QString reader_key()
{
    return QStringLiteral("exiv2 %1|stills %2|DateTimeOriginal,CreateDate,Keywords,ImageDescription,"
                          "UserComment,ImageWidth,ImageHeight,Make")
        .arg(QString::fromStdString(Exiv2::versionString()))
        .arg(kReaderRevision);
}

bool is_native_key(const QString &reader)
{
    return reader.startsWith(QLatin1String("exiv2 "));
}

} // namespace native_still_reader

#pragma GCC diagnostic pop
