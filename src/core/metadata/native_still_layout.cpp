// A JPEG's segments and a PNG's chunks against the list of those the native reader models.
#include "metadata/native_still_layout.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace native_still_detail {
namespace {

// The lengths are spelled out because these headers hold NUL bytes: built from the bare literal,
// the array would stop at the first NUL and the match would be looser. 29 is the 28 characters of
// the address plus its NUL.
const QByteArray kExifHeader("Exif\0\0", 6);
const QByteArray kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArray kPhotoshopHeader("Photoshop 3.0\0", 14);

// A trailer ExifTool reads after the image, recognised as ExifTool recognises it: by the last 64
// bytes of the file.
bool ends_with_trailer(ByteSource &source)
{
    // A file shorter than 64 bytes is taken whole, which also keeps the subtraction in the next
    // line from wrapping below zero.
    const quint64 length = std::min<quint64>(64, source.size());
    const std::optional<QByteArray> tail = source.read(source.size() - length, length);
    if (!tail)
        return false;
    // Built once and kept for later calls. The dot has to match line breaks too, since the eight
    // bytes after the AXS mark are binary and may hold 0x0a.
    static const QRegularExpression trailers(
        QStringLiteral("AXS(!|\\*).{8}$|\\x{a1}\\x{b2}\\x{c3}\\x{d4}$|"
                       "cbipcbbl$|^CANON OPTIONAL DATA\\x{0}|"
                       "~\\x{0}\\x{4}\\x{0}zmie~|\\x{0}\\x{0}(QDIOBS|SEFT)$|"
                       "8db42d694ccc418790edff439fe026bf$|"
                       "\\x{0}{6}/NIKON APP$"),
        QRegularExpression::DotMatchesEverythingOption);
    // Latin-1 turns each byte into the one character of the same value, so a pattern such as
    // \x{a1} tests exactly one byte of the file.
    return trailers.match(QString::fromLatin1(*tail)).hasMatch();
}

// The image resources of a Photoshop APP13 segment: any number of those ExifTool reads as plain
// values, at most one IPTC block, and no EXIF or XMP of their own.
QString photoshop_resources(const QByteArray &data, StillLayout &layout)
{
    // The caller has matched the header already, so the first resource starts right behind it.
    qsizetype at = kPhotoshopHeader.size();
    int iptc = 0;
    while (at < data.size()) {
        // Seven bytes are the signature (4), the id (2) and the name's length byte (1), all of
        // them read below before the next bounds check.
        if (data.size() - at < 7 || data.mid(at, 4) != "8BIM")
            return QStringLiteral("Photoshop block with a resource of an unknown form");
        const quint16 id = big_endian_16(data, at + 4);
        const int name_length = int(byte_at(data, at + 6));
        // The name with its length byte is padded to an even count: an empty name takes 2 bytes, a
        // name of 3 takes 4, a name of 4 takes 6. A name running past the data leaves a negative
        // remainder, which the signed comparison below catches.
        qsizetype size_at = at + 6 + ((1 + name_length + 1) & ~1);
        if (data.size() - size_at < 4)
            return QStringLiteral("Photoshop resource cut short");
        const quint64 size = big_endian_32(data, size_at);
        const qsizetype body = size_at + 4;
        if (size > quint64(data.size() - body))
            return QStringLiteral("Photoshop resource runs past its segment");
        if (id == 0x0422 || id == 0x0423 || id == 0x0424)
            return QStringLiteral("Photoshop block holding EXIF or XMP (resource 0x%1)")
                .arg(id, 4, 16, QLatin1Char('0'));
        if (id == 0x0404 && ++iptc > 1)
            return QStringLiteral("Photoshop block with two IPTC resources");
        // Resource data is padded to an even length, so a size of 5 moves on by 6. When the last
        // resource lacks its pad byte, the position ends one past the data and the loop simply
        // stops.
        at = body + qsizetype((size + 1) & ~quint64(1));
    }
    layout.has_iptc = iptc > 0;
    return QString();
}

} // namespace

// The columns the program uses, as ExifTool names them: a PNG text chunk named like one of them is
// read by ExifTool under that name.
const QStringList &used_columns()
{
    // Order does not matter, but png_layout compares by prefix: a short entry such as "Make" also
    // catches any longer name that begins with it.
    static const QStringList columns = { QStringLiteral("DateTimeOriginal"), QStringLiteral("CreateDate"),
        QStringLiteral("DateTimeDigitized"), QStringLiteral("DateCreated"), QStringLiteral("CreationDate"),
        QStringLiteral("MediaCreateDate"), QStringLiteral("TrackCreateDate"), QStringLiteral("Keywords"),
        QStringLiteral("ImageDescription"), QStringLiteral("UserComment"), QStringLiteral("ImageWidth"),
        QStringLiteral("ImageLength"), QStringLiteral("ImageHeight"), QStringLiteral("Make"),
        QStringLiteral("Model"), QStringLiteral("SerialNumber"), QStringLiteral("BodySerialNumber"),
        QStringLiteral("Duration") };
    return columns;
}

// Returns the reason to defer, or an empty string when every segment is one modelled here. The
// layout is filled along the way, so it may be half filled when a reason comes back.
QString jpeg_layout(ByteSource &source, StillLayout &layout)
{
    // Drops what an earlier file left behind; the check for a second XMP segment relies on has_xmp
    // starting out false.
    layout = StillLayout();
    const std::optional<QByteArray> start = source.read(0, 2);
    if (!start || *start != QByteArray("\xff\xd8", 2))
        return QStringLiteral("JPEG without its start marker");
    quint64 at = 2;
    int exif = 0;
    int photoshop = 0;
    // The counter serves only to ask for a stop on every 1024th turn. The loop has no end
    // condition and is left by the start-of-scan marker or by a return.
    for (int segments = 0;; ++segments) {
        if ((segments & 0x3ff) == 0 && stop_requested())
            return QStringLiteral("stopped");
        const std::optional<QByteArray> head = source.read(at, 2);
        if (!head || byte_at(*head, 0) != 0xff)
            return QStringLiteral("JPEG segments end before the image data");
        const quint32 marker = byte_at(*head, 1);
        // Moves on by one byte only, as the second 0xff may itself open the marker: in FF FF E1
        // the next turn reads FF E1.
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        // Start of scan: compressed image data follows, so the walk by segment lengths ends here.
        if (marker == 0xda)
            break;
        const bool frame_or_tables = (marker >= 0xc0 && marker <= 0xcf) || marker == 0xdb || marker == 0xdd;
        const bool app = marker >= 0xe0 && marker <= 0xef;
        if (!frame_or_tables && !app && marker != 0xfe)
            return QStringLiteral("JPEG marker 0x%1 before the image data")
                .arg(marker, 2, 16, QLatin1Char('0'));
        // A length that cannot be read becomes 0 and is turned away by the next check.
        const std::optional<QByteArray> length_bytes = source.read(at + 2, 2);
        const quint16 length = length_bytes ? big_endian_16(*length_bytes, 0) : 0;
        // The length counts its own two bytes, so a smaller value is invalid and would make the
        // length - 2 below negative.
        if (length < 2)
            return QStringLiteral("JPEG segment cut short");
        // Only APP segments are inspected. The others get an empty array, which passes the null
        // check without reading their contents.
        const std::optional<QByteArray> data = app ? source.read(at + 4, length - 2) : QByteArray();
        if (!data)
            return QStringLiteral("JPEG segment runs past the end of the file");
        // Two marker bytes plus the length: a segment at 2 with length 16 puts the next one at 20.
        // The cases below work on the data alone, so the position can move first.
        at += 2 + quint64(length);
        if (!app)
            continue;
        const QString name = QStringLiteral("APP%1").arg(marker - 0xe0);
        const auto header_of = [&data] { return printable(up_to_nul(data->left(16))); };
        switch (marker) {
        case 0xe0: // JFIF
            if (!data->startsWith(QByteArray("JFIF\0", 5)) && !data->startsWith(QByteArray("JFXX\0", 5)))
                return QStringLiteral("JPEG %1 segment '%2'").arg(name, header_of());
            break;
        case 0xe1: // EXIF or XMP, each once, with exactly the headers libexiv2 knows
            if (data->startsWith(kExifHeader)) {
                if (++exif > 1)
                    return QStringLiteral("JPEG with two EXIF segments");
                // The six header bytes are cut off because offsets inside the block count from its
                // TIFF header.
                if (const QString why = exif_block_layout(data->mid(kExifHeader.size())); !why.isEmpty())
                    return why;
            } else if (data->startsWith(kXmpHeader)) {
                if (layout.has_xmp)
                    return QStringLiteral("JPEG with two XMP segments");
                layout.has_xmp = true;
                layout.xmp = data->mid(kXmpHeader.size());
            } else {
                return QStringLiteral("JPEG %1 segment '%2'").arg(name, header_of());
            }
            break;
        case 0xe2: // colour profile and the index of further images
            if (!data->startsWith(QByteArray("ICC_PROFILE\0", 12))
                && !data->startsWith(QByteArray("MPF\0", 4)))
                return QStringLiteral("JPEG %1 segment '%2'").arg(name, header_of());
            break;
        case 0xed: // Photoshop resources, in one segment
            if (!data->startsWith(kPhotoshopHeader))
                return QStringLiteral("JPEG %1 segment '%2'").arg(name, header_of());
            // photoshop_resources overwrites has_iptc on each call, so a second segment could
            // clear what the first one set.
            if (++photoshop > 1)
                return QStringLiteral("JPEG with two Photoshop segments");
            if (const QString why = photoshop_resources(*data, layout); !why.isEmpty())
                return why;
            break;
        case 0xee: // Adobe's colour transform
            if (!data->startsWith("Adobe"))
                return QStringLiteral("JPEG %1 segment '%2'").arg(name, header_of());
            break;
        default:
            return QStringLiteral("JPEG %1 segment '%2'").arg(name, header_of());
        }
    }
    // Checked last, once all segments before the image data have been accepted.
    if (ends_with_trailer(source))
        return QStringLiteral("JPEG with a trailer that ExifTool reads");
    return QString();
}

// Walks the chunks by their lengths and returns the reason to defer, empty when all are modelled.
// Unlike the JPEG walk it also sets the image size.
QString png_layout(ByteSource &source, StillLayout &layout)
{
    layout = StillLayout();
    // 33 bytes are the signature (8) and the whole header chunk: length (4), type (4), data (13)
    // and checksum (4). Width and height thus stand at 16 and 20.
    const std::optional<QByteArray> head = source.read(0, 33);
    if (!head || !head->startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) || head->mid(12, 4) != "IHDR")
        return QStringLiteral("PNG without its header chunk first");
    // PNG limits both sides to 31 bits; masking the top bit keeps the conversion to int from going
    // negative.
    layout.size
        = QSize(int(big_endian_32(*head, 16) & 0x7fffffff), int(big_endian_32(*head, 20) & 0x7fffffff));
    // Chunks that hold nothing ExifTool gives one of the program's columns.
    static const QList<QByteArray> plain = { "IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "cHRM", "sRGB",
        "iCCP", "sBIT", "bKGD", "pHYs", "hIST", "sPLT", "tIME", "cICP", "iDOT" };
    int exif = 0;
    int iptc = 0;
    int xmp = 0;
    // Starts behind the signature, so the header chunk is walked again as a plain one.
    quint64 at = 8;
    for (int chunks = 0; at < source.size(); ++chunks) {
        if ((chunks & 0x3ff) == 0 && stop_requested())
            return QStringLiteral("stopped");
        // Length and type, plus up to 80 bytes of data: a PNG keyword has at most 79 characters
        // and a closing NUL. Image data is therefore never loaded whole.
        const std::optional<QByteArray> chunk
            = source.read(at, std::min<quint64>(8 + 80, source.size() - at));
        if (!chunk || chunk->size() < 8)
            return QStringLiteral("PNG chunk cut short");
        const quint64 length = big_endian_32(*chunk, 0);
        const QByteArray type = chunk->mid(4, 4);
        // 12 is the length field, type and checksum around the data. The sum is made in 64 bits,
        // so a length near the 32-bit limit cannot wrap.
        if (length + 12 > source.size() - at)
            return QStringLiteral("PNG chunk runs past the end of the file");
        if (type == "eXIf") {
            ++exif;
            const std::optional<QByteArray> block = source.read(at + 8, length);
            if (!block)
                return QStringLiteral("PNG EXIF chunk too large");
            if (const QString why = exif_block_layout(*block); !why.isEmpty())
                return why;
        } else if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            // Bounded by the chunk's own length, so a short chunk does not lend its checksum or
            // the next chunk to the keyword.
            const QByteArray keyword = up_to_nul(chunk->mid(8, qsizetype(std::min<quint64>(length, 80))));
            if (keyword == "XML:com.adobe.xmp" && type == "iTXt") {
                // Keyword, compression flag and method, language and translated keyword, then the
                // packet: read here when it is not compressed.
                ++xmp;
                const std::optional<QByteArray> text = source.read(at + 8, length);
                if (!text)
                    return QStringLiteral("PNG XMP chunk too large");
                // The keyword has 17 characters, so the compression flag stands at 18, the method
                // at 19 and the language tag begins at 20.
                qsizetype from = keyword.size() + 1;
                if (text->size() < from + 2 || text->at(from) != 0)
                    return QStringLiteral("PNG XMP chunk that is compressed");
                from += 2;
                if (!nul_ended(*text, from) || !nul_ended(*text, from))
                    return QStringLiteral("PNG XMP chunk that does not parse");
                layout.xmp = text->mid(from);
            } else if (keyword.startsWith("Raw profile type ")) {
                const QByteArray kind = keyword.mid(17);
                // EXIF in a compressed hex dump is not walked here: its IFD links are not known.
                if (kind == "exif" || kind == "APP1")
                    return QStringLiteral("PNG EXIF in a raw profile");
                // Only counted towards has_iptc; the profile's contents are not read.
                if (kind == "iptc")
                    ++iptc;
                else if (kind == "xmp")
                    return QStringLiteral("PNG XMP in a raw profile");
                else
                    return QStringLiteral("PNG text chunk '%1'").arg(printable(keyword));
            } else {
                // ExifTool names any other text chunk by its keyword, letters and digits only.
                QString chunk_name;
                // "Creation Date" becomes "CreationDate", which is a used column and defers;
                // "Creation Time" becomes "CreationTime", which matches none and passes.
                for (const char c : keyword) {
                    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                        chunk_name.append(QLatin1Char(c));
                }
                for (const QString &column : used_columns()) {
                    if (chunk_name.startsWith(column, Qt::CaseInsensitive))
                        return QStringLiteral("PNG text chunk '%1'").arg(printable(keyword));
                }
            }
        } else if (!plain.contains(type)) {
            return QStringLiteral("PNG chunk '%1'").arg(printable(type));
        }
        // Tested after each chunk, with an IPTC raw profile counting like the others, so the walk
        // stops at the first duplicate.
        if (exif > 1 || xmp > 1 || iptc > 1)
            return QStringLiteral("PNG with EXIF, XMP or IPTC in two chunks");
        if (type == "IEND")
            break;
        // The header chunk at 8 with 13 bytes of data leads to 33.
        at += length + 12;
    }
    // The flags are set only when the whole walk succeeds, although layout.xmp may have been
    // filled before a later chunk defers.
    layout.has_xmp = xmp > 0;
    layout.has_iptc = iptc > 0;
    return QString();
}

} // namespace native_still_detail
