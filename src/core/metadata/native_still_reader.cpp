#include "metadata/native_still_reader.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// libexiv2 0.27 still names std::auto_ptr in its headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// Raise when the rows this reader gives change, so that no row of the old reader answers.
constexpr int kReaderRevision = 1;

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

// XMP properties named like a column the program reads (ExifTool calls tiff:ImageLength
// ImageHeight): ExifTool weighs them against EXIF in ways not verified here.
bool xmp_name_is_used(const std::string &path)
{
    static const QStringList names = { QStringLiteral("DateTimeOriginal"), QStringLiteral("CreateDate"),
        QStringLiteral("DateTimeDigitized"), QStringLiteral("DateCreated"), QStringLiteral("CreationDate"),
        QStringLiteral("MediaCreateDate"), QStringLiteral("TrackCreateDate"), QStringLiteral("Keywords"),
        QStringLiteral("ImageDescription"), QStringLiteral("UserComment"), QStringLiteral("ImageWidth"),
        QStringLiteral("ImageLength"), QStringLiteral("ImageHeight"), QStringLiteral("Make"),
        QStringLiteral("Duration") };
    static const QRegularExpression separators(QStringLiteral("[/.\\[\\]:]"));
    const QString text = QString::fromStdString(path);
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        if (names.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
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

NativeStillRead read_opened(Exiv2::Image &image)
{
    if (image.imageType() != Exiv2::ImageType::jpeg)
        return deferred(QStringLiteral("not a JPEG inside"));
    image.readMetadata();
    if (t_complaints > 0)
        return deferred(
            QStringLiteral("libexiv2 reported: %1").arg(QString::fromStdString(t_first_complaint).trimmed()));

    const Exiv2::ExifData &exif = image.exifData();
    QHash<QString, QByteArray> main_values;
    QSet<QString> elsewhere;
    bool maker_note = false;
    for (const Exiv2::Exifdatum &datum : exif) {
        const std::string group = datum.groupName();
        if (Exiv2::ExifTags::isMakerGroup(group) || datum.tag() == 0x927c) {
            maker_note = true;
            continue;
        }
        const quint16 number = datum.tag();
        if ((number == 0x83bb || number == 0x02bc) && group == "Image")
            return deferred(QStringLiteral("IPTC or XMP inside the EXIF block"));
        for (const UsedTag &used : kUsedTags) {
            if (used.number != number)
                continue;
            const QString column = QString::fromLatin1(used.column);
            if (group != used.main_group) {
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

    CsvRow row;
    const auto add = [&row](const char *column, const QString &value) {
        row.names.append(QString::fromLatin1(column));
        row.values.append(value);
    };
    for (const char *column : { "DateTimeOriginal", "CreateDate" }) {
        const auto value = main_values.constFind(QString::fromLatin1(column));
        if (value == main_values.constEnd())
            continue;
        const std::optional<QString> date = formatted_date(up_to_nul(*value));
        if (!date)
            return deferred(QStringLiteral("%1 not in the usual date form").arg(QString::fromLatin1(column)));
        add(column, *date);
    }
    for (const QString &column : std::as_const(elsewhere)) {
        if (main_values.value(column).isEmpty())
            return deferred(QStringLiteral("%1 only outside the main IFDs").arg(column));
    }
    if (maker_note
        && (!main_values.contains(QStringLiteral("DateTimeOriginal"))
            || !main_values.contains(QStringLiteral("CreateDate"))))
        return deferred(QStringLiteral("maker notes and no EXIF capture time"));

    // XMP that names one of the program's tags, or that libexiv2 could not parse, goes to ExifTool.
    if (!image.xmpPacket().empty()) {
        if (image.xmpData().empty())
            return deferred(QStringLiteral("XMP that libexiv2 did not parse"));
        for (const Exiv2::Xmpdatum &datum : image.xmpData()) {
            if (xmp_name_is_used(datum.key()))
                return deferred(QStringLiteral("XMP holds %1").arg(QString::fromStdString(datum.key())));
        }
    }

    QStringList keywords;
    for (const Exiv2::Iptcdatum &datum : image.iptcData()) {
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
    // In a JPEG, ExifTool's size is the frame's, whatever IFD0 or IFD1 say.
    if (image.pixelWidth() == 0 && image.pixelHeight() == 0)
        return deferred(QStringLiteral("no image size in the JPEG frame"));
    add("ImageWidth", QString::number(image.pixelWidth()));
    add("ImageHeight", QString::number(image.pixelHeight()));
    // ExifTool drops the blanks that pad a make; it keeps those of a description.
    std::optional<QString> make = ascii_column("Make");
    while (make && make->endsWith(u' '))
        make->chop(1);
    if (!make || make->startsWith(u' '))
        return deferred(QStringLiteral("make that is not plain ASCII"));
    if (main_values.contains(QStringLiteral("Make")))
        add("Make", *make);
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
    return path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

NativeStillRead read_file(const QString &path)
{
    if (!tries(path))
        return deferred(QStringLiteral("format not read natively"));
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

QList<NativeStillRead> read_files(const QStringList &paths, const std::function<bool()> &cancel, int threads)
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
