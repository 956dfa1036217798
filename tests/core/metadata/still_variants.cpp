/*
 * Plans and makes odd variants of still images, so that metadata readers can be compared on
 * awkward input. From a seed, recipes() draws base files, ExifTool assignments and names of byte
 * edits, but touches no image; apply_edit() then carries out one named edit on a file's bytes.
 * Edits build TIFF, EXIF, XMP, IPTC or box data from small helpers and splice it into a JPEG, PNG
 * or HEIF container, or replace a TIFF whole. Randomness comes from the generator passed along, so
 * adding, removing or reordering a draw changes everything a seed gives after it.
 */
#include "still_variants.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <functional>

namespace still_variants {
namespace {

// Writes the high byte first. JPEG lengths, PNG chunks, HEIF boxes and the "MM" TIFF built below
// are all big-endian, so the same two writers serve them all.
void put16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8)).append(char(value & 0xff));
}

void put32(QByteArray &bytes, quint32 value)
{
    put16(bytes, quint16(value >> 16));
    put16(bytes, quint16(value & 0xffff));
}

// Needs four bytes from `at` on. The cast to unsigned char matters where char is signed: a byte
// 0x80 would otherwise widen to 0xffffff80 and spoil the upper bits.
quint32 get32(const QByteArray &bytes, qsizetype at)
{
    const auto b = [&bytes](qsizetype i) { return quint32(static_cast<unsigned char>(bytes.at(i))); };
    return (b(at) << 24) | (b(at + 1) << 16) | (b(at + 2) << 8) | b(at + 3);
}

// Gives 0 to count - 1, so it can index a list directly. `count` must be at least 1, since the
// distribution needs a range that isn't empty. The standard leaves the distribution's algorithm to
// the library, so a seed repeats its values only with the same standard library.
int pick(std::mt19937 &rng, int count)
{
    return int(std::uniform_int_distribution<int>(0, count - 1)(rng));
}

// A date ExifTool writes as it stands: mostly ordinary years, sometimes the far ones.
QString random_date(std::mt19937 &rng, bool far_years = false)
{
    static const int far[] = { 999, 1000, 2999, 3000, 3001, 9999 };
    const int year = far_years ? far[pick(rng, int(std::size(far)))] : 1990 + pick(rng, 40);
    return QStringLiteral("%1:%2:%3 %4:%5:%6")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(1 + pick(rng, 12), 2, 10, QLatin1Char('0'))
        .arg(1 + pick(rng, 28), 2, 10, QLatin1Char('0'))
        .arg(pick(rng, 24), 2, 10, QLatin1Char('0'))
        .arg(pick(rng, 60), 2, 10, QLatin1Char('0'))
        .arg(pick(rng, 60), 2, 10, QLatin1Char('0'));
}

// Expects the 19-character form random_date() gives and replaces the separators at fixed places:
// "2016:08:16 09:00:00" becomes "2016-08-16T09:00:00".
QByteArray xmp_date(const QString &exif_date)
{
    QString text = exif_date;
    text[4] = u'-';
    text[7] = u'-';
    text[10] = u'T';
    return text.toLatin1();
}

// The segments of a JPEG before its image data: marker, start, end (past the segment).
struct Segment {
    int marker = 0;
    // Offset of the 0xff byte, so the payload begins at start + 4, after the marker and the two
    // length bytes.
    qsizetype start = 0;
    qsizetype end = 0;
};

// Walks from just after the start marker and stops at the scan (0xda), the end marker (0xd9), or
// the first place that doesn't begin with 0xff. Offsets refer to the bytes as passed in and go
// stale once the JPEG is changed.
QList<Segment> jpeg_segments(const QByteArray &jpeg)
{
    QList<Segment> segments;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg.at(at)) == 0xff) {
        const int marker = static_cast<unsigned char>(jpeg.at(at + 1));
        if (marker == 0xda || marker == 0xd9)
            break;
        // The length counts its own two bytes but not the marker: a length of 16 at offset 2 gives
        // an end of 20. Even a length of zero moves on by two bytes, so the loop always ends.
        const qsizetype length = (qsizetype(static_cast<unsigned char>(jpeg.at(at + 2))) << 8)
            | static_cast<unsigned char>(jpeg.at(at + 3));
        segments.append({ marker, at, at + 2 + length });
        at += 2 + length;
    }
    return segments;
}

bool is_jpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xff\xd8");
}

bool is_png(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8));
}

bool is_heif(const QByteArray &bytes)
{
    // Looks only for an ftyp box at the start and not at its brand, so other ISO media files such
    // as MP4 pass too.
    return bytes.size() > 12 && bytes.mid(4, 4) == "ftyp";
}

// The length field includes itself, so `data` may hold at most 65533 bytes before the 16-bit value
// overflows; insert_segment() checks this.
QByteArray segment(int marker, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(0xff)).append(char(marker));
    put16(bytes, quint16(data.size() + 2));
    return bytes + data;
}

// Inserts a segment after the application segments that are there (or after the start marker).
bool insert_segment(QByteArray &jpeg, int marker, const QByteArray &data, bool first = false)
{
    if (!is_jpeg(jpeg) || data.size() > 65533)
        return false;
    qsizetype at = 2;
    // With `first` the segment goes right behind the start marker, ahead of the others. Otherwise
    // `at` ends behind the last application segment, so two inserts in a row keep the order of the
    // calls.
    if (!first) {
        for (const Segment &s : jpeg_segments(jpeg)) {
            if (s.marker >= 0xe0 && s.marker <= 0xef)
                at = s.end;
        }
    }
    jpeg.insert(at, segment(marker, data));
    return true;
}

// `which` sees the marker and the payload without its four leading bytes. Removal runs from the
// last segment to the first, because removing one shifts what lies behind it and would invalidate
// later offsets.
void remove_segments(QByteArray &jpeg, const std::function<bool(int, const QByteArray &)> &which)
{
    const QList<Segment> segments = jpeg_segments(jpeg);
    for (auto s = segments.crbegin(); s != segments.crend(); ++s) {
        if (which(s->marker, jpeg.mid(s->start + 4, s->end - s->start - 4)))
            jpeg.remove(s->start, s->end - s->start);
    }
}

// The lengths are given because a QByteArray made from a plain C string stops at the first NUL,
// which would drop the terminators that belong to these headers.
const QByteArray kExif("Exif\0\0", 6);
const QByteArray kXmp("http://ns.adobe.com/xap/1.0/\0", 29);

// Compares four letters only, so a segment with an unusual fifth or sixth byte, such as the one
// "exif-header-ff" writes, counts as EXIF as well.
bool is_exif_segment(int marker, const QByteArray &data)
{
    return marker == 0xe1 && data.startsWith("Exif");
}

// The CRC-32 that PNG requires: a table for one byte at a time, with the register inverted at the
// start and at the end. The table is built once, on the first call.
quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : bytes)
        c = table[(c ^ static_cast<unsigned char>(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// The length covers the data only, while the checksum covers type and data. A chunk is thus 12
// bytes longer than its data, which is the 12 used when apply_edit() removes one. `type` must be
// four bytes.
QByteArray png_chunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray bytes;
    put32(bytes, quint32(data.size()));
    bytes += type + data;
    put32(bytes, crc32(type + data));
    return bytes;
}

// Inserts a chunk right before IEND.
bool insert_chunk(QByteArray &png, const QByteArray &type, const QByteArray &data)
{
    if (!is_png(png))
        return false;
    // Searches from the back, since the same four letters may occur by chance in the image data.
    // The chunk starts four bytes before its type, at the length field, so the insertion goes
    // there.
    const qsizetype end = png.lastIndexOf("IEND");
    if (end < 4)
        return false;
    png.insert(end - 4, png_chunk(type, data));
    return true;
}

// The 17-letter keyword is followed by five zero bytes: its terminator, the compression flag (not
// compressed), the method, and an empty language and translated keyword, 22 in all.
QByteArray xmp_itxt(const QByteArray &packet)
{
    return QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + packet;
}

// ImageMagick's raw profile: a hex dump in a compressed text chunk.
QByteArray raw_profile(const QByteArray &type, const QByteArray &payload)
{
    // The header names the type and the payload's size in bytes, not in hex digits. Each line
    // below it holds 72 digits, or 36 bytes: a payload of 44 bytes gives lines of 72 and 16
    // digits.
    QByteArray text = "\n" + type + "\n" + QByteArray::number(payload.size()).rightJustified(8, ' ') + "\n";
    const QByteArray hex = payload.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 72)
        text += hex.mid(i, 72) + "\n";
    const QByteArray compressed = qCompress(text).mid(4); // zlib stream without Qt's length
    return "Raw profile type " + type + QByteArray("\0\0", 2) + compressed;
}

// EXIF blocks of shapes ExifTool and libexiv2 might read apart.
QByteArray exif_with_date(const QString &date)
{
    // Make in the first IFD and DateTimeOriginal in the EXIF IFD it links to. The "Exif" header is
    // left out, so the block suits a PNG chunk and a Photoshop resource as it is, and JPEG callers
    // put the header in front.
    return build_tiff({ { { ascii_entry(0x010f, "Canon"), link_entry(0x8769, 1) } },
        { { ascii_entry(0x9003, date.toLatin1()) } } });
}

// Both dates are drawn before the kind is looked at, so each kind takes the same amount from the
// generator. A kind without a branch gets the plain block with the first date.
QByteArray built_exif(const QString &kind, std::mt19937 &rng)
{
    const QByteArray one = random_date(rng).toLatin1();
    const QByteArray two = random_date(rng).toLatin1();
    if (kind == QLatin1String("ifd1-second-exif")) {
        // Links and `next` are positions in the list given to build_tiff(). Here the chain runs
        // from 0 to 2, and both 0 and 2 link to an EXIF IFD (1 and 3), so there are two
        // DateTimeOriginal values to choose from.
        TiffIfd ifd0 { { ascii_entry(0x010f, "Canon"), link_entry(0x8769, 1) }, 2 };
        TiffIfd exif { { ascii_entry(0x9003, one) } };
        TiffIfd ifd1 { { long_entry(0x0103, 6), link_entry(0x8769, 3) } };
        TiffIfd second { { ascii_entry(0x9003, two) } };
        return build_tiff({ ifd0, exif, ifd1, second });
    }
    if (kind == QLatin1String("gps-date")) {
        // The date tag sits in the GPS IFD and there is no EXIF IFD at all, so a reader must
        // decide whether the tag counts outside its usual place.
        TiffEntry version { 0x0000, 1, QByteArray("\2\3\0\0", 4), 4 };
        return build_tiff({ { { ascii_entry(0x010f, "Canon"), link_entry(0x8825, 1) } },
            { { version, ascii_entry(0x9003, one) } } });
    }
    if (kind == QLatin1String("user-comment-ifd0")) {
        // A UserComment starts with eight bytes naming its character set, so "Panorama" makes 16
        // bytes and "harbour" 15. The two differ so that it shows which IFD a reader took the
        // comment from.
        TiffEntry comment_ifd0 { 0x9286, 7, QByteArray("ASCII\0\0\0Panorama", 16), 16 };
        TiffEntry comment_exif { 0x9286, 7, QByteArray("ASCII\0\0\0harbour", 15), 15 };
        return build_tiff({ { { ascii_entry(0x010f, "Canon"), link_entry(0x8769, 1), comment_ifd0 } },
            { { ascii_entry(0x9003, one), comment_exif } } });
    }
    if (kind == QLatin1String("empty-modify-date")) {
        // An emptied ModifyDate beside the sub-second times: read alike by both.
        TiffEntry subsec { 0x9291, 2, QByteArray("25\0", 3), 3 };
        return build_tiff(
            { { { ascii_entry(0x010f, "Canon"), ascii_entry(0x0132, ""), link_entry(0x8769, 1) } },
                { { ascii_entry(0x9003, one), subsec } } });
    }
    // The interoperability link points back to IFD 0, so a reader that follows links without
    // noting where it has been would go round for ever.
    if (kind == QLatin1String("interop-loop"))
        return build_tiff({ { { ascii_entry(0x010f, "Canon"), link_entry(0x8769, 1) } },
            { { ascii_entry(0x9003, one), link_entry(0xa005, 0) } } });
    // The chain runs 0, 2, 3. DateTimeOriginal lies directly in the third IFD of the chain, while
    // the EXIF IFD holds only the digitized date (0x9004).
    if (kind == QLatin1String("third-ifd")) {
        TiffIfd ifd0 { { ascii_entry(0x010f, "Canon"), link_entry(0x8769, 1) }, 2 };
        TiffIfd ifd1 { { long_entry(0x0103, 6) }, 3 };
        TiffIfd ifd2 { { ascii_entry(0x9003, two) } };
        return build_tiff({ ifd0, { { ascii_entry(0x9004, one) } }, ifd1, ifd2 });
    }
    return exif_with_date(QString::fromLatin1(one));
}

// A whole TIFF file: an 8×8 grey image whose chain's last IFD has an EXIF IFD of its own.
QByteArray tiff_with_late_exif(std::mt19937 &rng)
{
    const QByteArray pixels(64, char(0x80));
    const auto image = [](int subfile) {
        // The strip offset uses raw_offset 0, which build_tiff() turns into the start of `tail`.
        // Both images therefore share the same 64 grey bytes, one for each of the 8×8 pixels.
        return QList<TiffEntry> { long_entry(0x00fe, quint32(subfile)), long_entry(0x0100, 8),
            long_entry(0x0101, 8), long_entry(0x0102, 8), long_entry(0x0103, 1), long_entry(0x0106, 1),
            TiffEntry { 0x0111, 4, {}, 1, -1, 0 }, long_entry(0x0116, 8), long_entry(0x0117, 64) };
    };
    TiffIfd ifd0 { image(0) + QList<TiffEntry> { ascii_entry(0x010f, "Epson"), link_entry(0x8769, 1) }, 2 };
    TiffIfd exif { { ascii_entry(0x9003, random_date(rng).toLatin1()) } };
    TiffIfd last { image(1) + QList<TiffEntry> { link_entry(0x8769, 3) } };
    TiffIfd late { { ascii_entry(0x9003, random_date(rng).toLatin1()) } };
    return build_tiff({ ifd0, exif, last, late }, pixels);
}

QByteArray iptc_keywords(const QByteArray &keyword)
{
    QByteArray record("\x1c\x02\x19", 3);
    put16(record, quint16(keyword.size()));
    return record + keyword;
}

// The size field holds the true length, and an odd length gets a padding byte that isn't counted.
// The keyword "boat" makes a 9-byte record: 9 is written, 10 bytes follow.
QByteArray photoshop_resource(quint16 id, const QByteArray &data)
{
    QByteArray bytes("8BIM");
    put16(bytes, id);
    bytes.append(QByteArray(2, '\0')); // an empty name, padded
    put32(bytes, quint32(data.size()));
    bytes += data;
    if (data.size() % 2)
        bytes.append('\0');
    return bytes;
}

// Removes every EXIF segment first, so the new one is both the only one and the first in the file.
// `header` is separate from `tiff` so that a caller can give an unusual one.
bool replace_exif(QByteArray &jpeg, const QByteArray &header, const QByteArray &tiff)
{
    if (!is_jpeg(jpeg))
        return false;
    remove_segments(jpeg, is_exif_segment);
    return insert_segment(jpeg, 0xe1, header + tiff, true);
}

} // namespace

QString Recipe::text() const
{
    // All three values go into one arg() call, which fills the places in a single pass; a percent
    // sign inside an assignment isn't taken for a placeholder.
    return QStringLiteral("%1 [%2] {%3}").arg(base, assignments.join(QStringLiteral(" ")), edits.join(u','));
}

// recipes() picks a base by its position, so when this list is passed to it, adding, removing or
// moving a name changes the recipes of every seed.
QStringList known_bases()
{
    return { QStringLiteral("made.jpg"), QStringLiteral("made.png"), QStringLiteral("made.tif"),
        QStringLiteral("exif-samples/Canon_40D.jpg"), QStringLiteral("exif-samples/jolla.jpg"),
        QStringLiteral("exif-samples/no_exif.jpg"), QStringLiteral("exif-samples/Nikon_COOLPIX_P1.jpg"),
        QStringLiteral("exiftool/Apple.jpg"), QStringLiteral("lychee/mongolia.jpeg"),
        QStringLiteral("lychee/train.jpg"), QStringLiteral("metadata-extractor-images/Kodak DC240.jpg"),
        QStringLiteral("metadata-extractor-images/Nikon D5000.jpg"), QStringLiteral("exiftool/PNG.png"),
        QStringLiteral("exifr/png_with_exif_and_gps.png"), QStringLiteral("lychee/tiff.tif"),
        QStringLiteral("exiftool/ExifTool.tif"), QStringLiteral("lychee/classic-car.heic"),
        QStringLiteral("exif-samples/IMG_5195.HEIC"), QStringLiteral("exiftool-raw/Nikon.nef"),
        QStringLiteral("exiftool-raw/CanonRaw.cr2") };
}

// The same seed, count and bases give the same list. Empty `bases` gives an empty list, as pick()
// can't draw from nothing. The lambdas hold a reference to the local generator, so `writes` can't
// be static as `edits` is.
QList<Recipe> recipes(quint32 seed, int count, const QStringList &bases)
{
    std::mt19937 rng(seed);
    // What ExifTool writes: each entry gives its assignments from fresh dates.
    const QList<std::function<QStringList()>> writes = {
        [&] { return QStringList { QStringLiteral("-DateTimeOriginal=") + random_date(rng) }; },
        [&] { return QStringList { QStringLiteral("-AllDates=") + random_date(rng) }; },
        [&] { return QStringList { QStringLiteral("-CreateDate=") + random_date(rng) }; },
        [&] { return QStringList { QStringLiteral("-DateTimeOriginal=") }; },
        [&] { return QStringList { QStringLiteral("-DateTimeOriginal=") + random_date(rng, true) }; },
        [&] { return QStringList { QStringLiteral("-XMP-exif:DateTimeOriginal=") + random_date(rng) }; },
        [&] { return QStringList { QStringLiteral("-XMP-xmp:CreateDate=") + random_date(rng) }; },
        [&] { return QStringList { QStringLiteral("-XMP-photoshop:DateCreated=") + random_date(rng) }; },
        [&] {
            return QStringList { QStringLiteral("-XMP-exif:DateTimeOriginal=") + random_date(rng, true) };
        },
        [&] {
            return QStringList { QStringLiteral("-IPTC:Keywords=Panorama"),
                QStringLiteral("-IPTC:Keywords=boat") };
        },
        [&] {
            return QStringList { QStringLiteral("-IPTC:DateCreated=2011:02:03"),
                QStringLiteral("-IPTC:TimeCreated=04:05:06") };
        },
        [&] { return QStringList { QStringLiteral("-ImageDescription=Panorama of the bay") }; },
        [&] { return QStringList { QStringLiteral("-UserComment=pano") }; },
        [&] { return QStringList { QStringLiteral("-Make=Pentax  ") }; },
        [&] {
            return QStringList { QStringLiteral("-SubSecTime=25"), QStringLiteral("-ModifyDate=") };
        },
        [&] { return QStringList { QStringLiteral("-XMP:All=") }; },
        [&] { return QStringList { QStringLiteral("-XMP-tiff:ImageWidth=4000") }; },
    };
    // Byte edits, by the files they fit; the generator tries them on any base and keeps those that fit.
    static const QStringList edits = { QStringLiteral("app12-picture-info"),
        QStringLiteral("second-exif-segment"), QStringLiteral("two-xmp-segments"),
        QStringLiteral("extended-xmp"), QStringLiteral("exif-header-ff"), QStringLiteral("xmp-nul-header"),
        QStringLiteral("app13-exif"), QStringLiteral("app13-two-iptc"), QStringLiteral("qvci"),
        QStringLiteral("xmp-foreign-exif-ns"), QStringLiteral("ifd1-second-exif"), QStringLiteral("gps-date"),
        QStringLiteral("user-comment-ifd0"), QStringLiteral("interop-loop"), QStringLiteral("third-ifd"),
        QStringLiteral("empty-modify-date"), QStringLiteral("png-exif-and-raw-profile"),
        QStringLiteral("png-two-xmp"), QStringLiteral("tiff-late-exif"), QStringLiteral("heif-keys-box"),
        QStringLiteral("damage-flip"), QStringLiteral("damage-cut") };
    QList<Recipe> list;
    for (int i = 0; i < count && !bases.isEmpty(); ++i) {
        Recipe recipe;
        recipe.base = bases.at(pick(rng, int(bases.size())));
        // Zero, one or two writes. The same kind can come up twice, and the later assignment then
        // follows the earlier one in the list.
        const int write_count = pick(rng, 3);
        for (int w = 0; w < write_count; ++w)
            recipe.assignments += writes.at(pick(rng, int(writes.size())))();
        // Half the variants get a byte edit; a few get two.
        const int edit_count = pick(rng, 4) == 0 ? 2 : pick(rng, 2);
        // The count above is 0 for 3 in 8 recipes, 1 for 3 in 8 and 2 for 2 in 8. Edits are drawn
        // without regard to the base; whether one fits shows only when apply_edit() returns false.
        for (int e = 0; e < edit_count; ++e)
            recipe.edits.append(edits.at(pick(rng, int(edits.size()))));
        list.append(recipe);
    }
    return list;
}

// Edits are matched by name, and an unknown name returns false like one that doesn't fit the
// container. A name added to the list in recipes() therefore needs its branch here. The first date
// is drawn for every edit, even those that don't use it.
bool apply_edit(const QString &edit, QByteArray &bytes, std::mt19937 &rng)
{
    const QString date = random_date(rng);
    const QByteArray dated_xmp = xmp_packet(QStringLiteral("xmlns:exif=\"http://ns.adobe.com/exif/1.0/\""),
        QStringLiteral("exif:DateTimeOriginal=\"%1\"").arg(QString::fromLatin1(xmp_date(date))));
    if (edit == QLatin1String("app12-picture-info")) {
        const qint64 seconds = 600000000 + pick(rng, 600000000);
        return insert_segment(
            bytes, 0xec, "[picture info]\r\nTimeDate=" + QByteArray::number(seconds) + "\r\n");
    }
    // Existing EXIF stays and the new segment goes behind the application segments, so it is the
    // second one only if the base already had EXIF.
    if (edit == QLatin1String("second-exif-segment"))
        return insert_segment(bytes, 0xe1, kExif + exif_with_date(date));
    if (edit == QLatin1String("two-xmp-segments")) {
        if (!is_jpeg(bytes))
            return false;
        const QByteArray plain = xmp_packet(QStringLiteral("xmlns:dc=\"http://purl.org/dc/elements/1.1/\""),
            QStringLiteral("dc:format=\"image/jpeg\""));
        // Old standard packets go first, so the undated packet comes before the dated one with no
        // other in between to supply a date. Extended XMP has another header and is left alone.
        remove_segments(bytes,
            [](int marker, const QByteArray &data) { return marker == 0xe1 && data.startsWith(kXmp); });
        return insert_segment(bytes, 0xe1, kXmp + plain) && insert_segment(bytes, 0xe1, kXmp + dated_xmp);
    }
    if (edit == QLatin1String("extended-xmp")) {
        const QByteArray guid = QByteArray("0123456789ABCDEF0123456789ABCDEF");
        const QByteArray standard
            = xmp_packet(QStringLiteral("xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\""),
                QStringLiteral("xmpNote:HasExtendedXMP=\"%1\"").arg(QString::fromLatin1(guid)));
        // After the header come the GUID, the full length and this part's offset. One part holds
        // the whole packet, so its offset is 0. The date exists only here; the standard packet
        // merely names the GUID, which must be the same in both.
        QByteArray extension = QByteArray("http://ns.adobe.com/xmp/extension/\0", 35) + guid;
        put32(extension, quint32(dated_xmp.size()));
        put32(extension, 0);
        if (!is_jpeg(bytes))
            return false;
        // The short prefix "http" matches standard and extended XMP alike, so no older part stays
        // behind to mix with the new pair.
        remove_segments(bytes,
            [](int marker, const QByteArray &data) { return marker == 0xe1 && data.startsWith("http"); });
        return insert_segment(bytes, 0xe1, kXmp + standard)
            && insert_segment(bytes, 0xe1, extension + dated_xmp);
    }
    if (edit == QLatin1String("exif-header-ff"))
        return replace_exif(bytes, QByteArray("Exif\0\xff", 6), exif_with_date(date));
    if (edit == QLatin1String("xmp-nul-header")) {
        if (!is_jpeg(bytes))
            return false;
        remove_segments(bytes,
            [](int marker, const QByteArray &data) { return marker == 0xe1 && data.startsWith(kXmp); });
        return insert_segment(bytes, 0xe1, QByteArray("XMP\0", 4) + dated_xmp);
    }
    if (edit == QLatin1String("app13-exif") || edit == QLatin1String("app13-two-iptc")) {
        if (!is_jpeg(bytes))
            return false;
        // With all older APP13 segments gone, the block built here is the only source of Photoshop
        // resources. For the two-IPTC case "Panorama" is only in the second resource of the same
        // id, so a reader that stops at the first one misses it.
        remove_segments(bytes, [](int marker, const QByteArray &) { return marker == 0xed; });
        QByteArray block("Photoshop 3.0\0", 14);
        if (edit == QLatin1String("app13-exif"))
            block += photoshop_resource(0x0422, exif_with_date(date));
        else
            block += photoshop_resource(0x0404, iptc_keywords("boat"))
                + photoshop_resource(0x0404, iptc_keywords("Panorama"));
        return insert_segment(bytes, 0xed, block);
    }
    if (edit == QLatin1String("qvci")) {
        QByteArray data("QVCI\0", 5);
        // Pads the payload so that the date starts at offset 0x4d (77). After its 19 characters,
        // 32 zero bytes fill the payload up to 0x80 (128).
        data.append(QByteArray(0x4d - data.size(), '\0'));
        QString dotted = date;
        dotted[4] = u'.';
        dotted[7] = u'.';
        data += dotted.toLatin1() + QByteArray(0x80 - 0x4d - 19, '\0');
        return insert_segment(bytes, 0xe1, data);
    }
    if (edit == QLatin1String("xmp-foreign-exif-ns")) {
        // The prefix is the usual one but is bound to another namespace, so only a reader that
        // goes by the prefix rather than the namespace takes this date.
        const QByteArray foreign = xmp_packet(QStringLiteral("xmlns:exif=\"http://example.com/not-exif/\""),
            QStringLiteral("exif:DateTimeOriginal=\"%1\"").arg(QString::fromLatin1(xmp_date(date))));
        if (is_png(bytes))
            return insert_chunk(bytes, "iTXt", xmp_itxt(foreign));
        if (!is_jpeg(bytes))
            return false;
        remove_segments(bytes,
            [](int marker, const QByteArray &data) { return marker == 0xe1 && data.startsWith("http"); });
        return insert_segment(bytes, 0xe1, kXmp + foreign);
    }
    if (edit == QLatin1String("ifd1-second-exif") || edit == QLatin1String("gps-date")
        || edit == QLatin1String("user-comment-ifd0") || edit == QLatin1String("interop-loop")
        || edit == QLatin1String("third-ifd") || edit == QLatin1String("empty-modify-date")) {
        const QByteArray tiff = built_exif(edit, rng);
        if (is_png(bytes)) {
            // Drops the first eXIf chunk before the new one goes in. The chunk starts at its
            // length field, four bytes before the type, and the test for 4 also covers a type that
            // isn't found (-1).
            const qsizetype at = bytes.indexOf("eXIf");
            if (at >= 4)
                bytes.remove(at - 4, 12 + get32(bytes, at - 4));
            return insert_chunk(bytes, "eXIf", tiff);
        }
        return replace_exif(bytes, kExif, tiff);
    }
    if (edit == QLatin1String("png-exif-and-raw-profile")) {
        if (!is_png(bytes))
            return false;
        const qsizetype at = bytes.indexOf("eXIf");
        if (at >= 4)
            bytes.remove(at - 4, 12 + get32(bytes, at - 4));
        // The two blocks carry different dates, so the result shows which source a reader prefers.
        // Both go in right before IEND, the eXIf chunk first.
        return insert_chunk(bytes, "eXIf", exif_with_date(date))
            && insert_chunk(bytes, "zTXt", raw_profile("exif", kExif + exif_with_date(random_date(rng))));
    }
    if (edit == QLatin1String("png-two-xmp")) {
        const QByteArray plain = xmp_packet(QStringLiteral("xmlns:dc=\"http://purl.org/dc/elements/1.1/\""),
            QStringLiteral("dc:format=\"image/png\""));
        return insert_chunk(bytes, "iTXt", xmp_itxt(plain))
            && insert_chunk(bytes, "iTXt", xmp_itxt(dated_xmp));
    }
    if (edit == QLatin1String("tiff-late-exif")) {
        if (!bytes.startsWith("II*") && !bytes.startsWith("MM\0*"))
            return false;
        // Nothing of the base is kept: its first bytes only decide whether the edit fits. A raw
        // file that opens with a TIFF header, as CR2 does, is replaced as well.
        bytes = tiff_with_late_exif(rng);
        return true;
    }
    if (edit == QLatin1String("heif-keys-box")) {
        // QuickTime keys and values inside the meta box (the image data moves with it: its offsets
        // are not mended, which only ExifTool's image reading would notice).
        if (!is_heif(bytes))
            return false;
        const qsizetype meta = bytes.indexOf("meta");
        if (meta < 4)
            return false;
        QByteArray keys;
        put32(keys, 0);
        put32(keys, 1);
        const QByteArray key = "com.apple.quicktime.creationdate";
        // Each key entry counts its own size field and namespace: 8 plus the 32 letters of the key
        // makes 40.
        put32(keys, quint32(8 + key.size()));
        keys += "mdta" + key;
        QByteArray value;
        put32(value, 1); // UTF-8
        put32(value, 0);
        value += xmp_date(date) + "+02:00";
        QByteArray data_box;
        put32(data_box, quint32(8 + value.size()));
        data_box += "data" + value;
        QByteArray item;
        put32(item, quint32(8 + data_box.size()));
        // In place of a four-letter type, an item carries the number of its key, counted from 1,
        // which ties this value to the single entry in `keys`.
        put32(item, 1);
        item += data_box;
        QByteArray boxes;
        put32(boxes, quint32(8 + keys.size()));
        boxes += "keys" + keys;
        put32(boxes, quint32(8 + item.size()));
        boxes += "ilst" + item;
        // The old size is read before it is overwritten, because it also gives the insertion
        // point. With "meta" at 28 and a size of 100, the box begins at 24 and the new boxes go in
        // at 124, its former end.
        const quint32 size = get32(bytes, meta - 4);
        QByteArray grown;
        put32(grown, size + quint32(boxes.size()));
        bytes.replace(meta - 4, 4, grown);
        bytes.insert(meta - 4 + qsizetype(size), boxes);
        return true;
    }
    if (edit == QLatin1String("damage-flip")) {
        // Damage stays within the first 64 KiB. One to four bytes are overwritten, and as a draw
        // may repeat a place or hit the value already there, the file can come out unchanged.
        // Empty input is left as it is.
        const qsizetype span = std::min<qsizetype>(bytes.size(), 65536);
        for (int k = 1 + pick(rng, 4); k > 0 && span > 0; --k)
            bytes[pick(rng, int(span))] = char(pick(rng, 256));
        return true;
    }
    if (edit == QLatin1String("damage-cut")) {
        if (bytes.size() < 64)
            return false;
        // Keeps at least half and always loses at least one byte: 1000 bytes are cut to between
        // 500 and 999.
        bytes.truncate(bytes.size() / 2 + pick(rng, int(bytes.size() / 2)));
        return true;
    }
    return false;
}

TiffEntry ascii_entry(quint16 tag, const QByteArray &text)
{
    // The count includes the closing NUL, so "Canon" counts 6 and an empty text counts 1.
    return { tag, 2, text + '\0', quint32(text.size() + 1) };
}

TiffEntry long_entry(quint16 tag, quint32 value)
{
    QByteArray data;
    put32(data, value);
    return { tag, 4, data, 1 };
}

// `ifd` is a position in the list passed to build_tiff(), not an offset; the offset is filled in
// there.
TiffEntry link_entry(quint16 tag, int ifd)
{
    return { tag, 4, {}, 1, ifd };
}

// Works in two passes: the first fixes where each IFD and the long values go, the second writes
// them. For exif_with_date() the IFDs lie at 8 and 38, the data starts at 56 with the 6 bytes of
// Make, the date's 20 bytes follow at 62, and the tail would start at 82.
QByteArray build_tiff(const QList<TiffIfd> &ifds, const QByteArray &tail)
{
    // The IFDs one after another from offset 8, then the values too long for an entry, then `tail`.
    QList<quint32> offsets;
    quint32 at = 8;
    for (const TiffIfd &ifd : ifds) {
        offsets.append(at);
        // An IFD takes two bytes for its count, 12 for each entry and four for the link to the
        // next one.
        at += 2 + 12 * quint32(ifd.entries.size()) + 4;
    }
    quint32 data_at = at;
    QByteArray data;
    for (const TiffIfd &ifd : ifds) {
        for (const TiffEntry &entry : ifd.entries) {
            // Picks the same entries, in the same order and with the same padding to an even
            // length, as the writing loop below. If the two disagree, the offsets written there
            // point at the wrong values.
            if (entry.link < 0 && entry.raw_offset < 0 && entry.data.size() > 4) {
                data += entry.data;
                if (data.size() % 2)
                    data.append('\0');
            }
        }
    }
    const quint32 tail_at = data_at + quint32(data.size());
    QByteArray bytes("MM\0*", 4);
    put32(bytes, 8);
    quint32 next_data = data_at;
    for (const TiffIfd &ifd : ifds) {
        put16(bytes, quint16(ifd.entries.size()));
        for (const TiffEntry &entry : ifd.entries) {
            put16(bytes, entry.tag);
            put16(bytes, entry.type);
            put32(bytes, entry.count);
            if (entry.link >= 0) {
                // value() gives 0 for a position outside the list, so a bad link is written as
                // offset 0 rather than reading past the end.
                put32(bytes, offsets.value(entry.link));
            } else if (entry.raw_offset >= 0) {
                put32(bytes, tail_at + quint32(entry.raw_offset));
            } else if (entry.data.size() > 4) {
                put32(bytes, next_data);
                next_data += quint32(entry.data.size() + entry.data.size() % 2);
            } else {
                // A value of up to four bytes stands in the entry itself, at the left and filled
                // with zeros, in place of an offset.
                bytes += entry.data.leftJustified(4, '\0');
            }
        }
        // A negative `next` writes 0, which ends the chain.
        put32(bytes, ifd.next >= 0 ? offsets.value(ifd.next) : 0);
    }
    return bytes + data + tail;
}

// Both arguments are pasted as attributes without escaping, so they must be valid XML already, and
// `namespaces` must declare each prefix that `properties` uses.
QByteArray xmp_packet(const QString &namespaces, const QString &properties)
{
    return QStringLiteral("<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                          "<rdf:Description rdf:about=\"\" %1 %2/></rdf:RDF></x:xmpmeta>\n"
                          "<?xpacket end=\"w\"?>")
        .arg(namespaces, properties)
        .toUtf8();
}

// Declares many extents in a tiny file. With all field sizes zero an extent takes up no bytes, so
// an item costs 6 bytes whatever its count: 2 items of 65535 extents declare 131070 in 12 bytes.
// Both counts are stored in 16 bits, so neither may exceed 65535.
QByteArray heif_with_empty_extents(int items, int extents)
{
    const auto box = [](const QByteArray &type, const QByteArray &content) {
        QByteArray bytes;
        // A box size includes its own eight bytes of size and type.
        put32(bytes, quint32(8 + content.size()));
        return bytes + type + content;
    };
    QByteArray ftyp("heic");
    put32(ftyp, 0);
    ftyp += "mif1heic";
    QByteArray hdlr(4, '\0');
    hdlr += QByteArray(4, '\0') + "pict" + QByteArray(12, '\0') + QByteArray(1, '\0');
    QByteArray pitm(4, '\0');
    put16(pitm, 1);
    QByteArray iloc(4, '\0'); // version 0
    put16(iloc, 0); // offset, length and base sizes of zero
    put16(iloc, quint16(items));
    for (int item = 1; item <= items; ++item) {
        put16(iloc, quint16(item));
        put16(iloc, 0); // data reference
        put16(iloc, quint16(extents));
    }
    const QByteArray meta
        = box("meta", QByteArray(4, '\0') + box("hdlr", hdlr) + box("pitm", pitm) + box("iloc", iloc));
    return box("ftyp", ftyp) + meta + box("mdat", QByteArray(16, '\0'));
}

} // namespace still_variants
