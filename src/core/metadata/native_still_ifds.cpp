// The IFDs of a TIFF file or of an EXIF block, walked entry by entry: the reader answers only for
// the links it models (IFD0 with its EXIF and GPS IFDs, the interoperability IFD, IFD1, and in a
// TIFF file the chain and one level of sub-IFDs) and for its tags in the IFDs where ExifTool and
// libexiv2 take them alike.
#include "metadata/native_still_layout.h"

#include <QSet>

#include <functional>

namespace native_still_detail {
namespace {

enum class Kind { Ifd0, Chain, Exif, Gps, Interop, Sub };

QString kind_name(Kind kind, int index)
{
    switch (kind) {
    case Kind::Ifd0:
        return QStringLiteral("IFD0");
    case Kind::Chain:
        return QStringLiteral("IFD%1").arg(index);
    case Kind::Exif:
        return QStringLiteral("EXIF IFD");
    case Kind::Gps:
        return QStringLiteral("GPS IFD");
    case Kind::Interop:
        return QStringLiteral("interoperability IFD");
    case Kind::Sub:
        return QStringLiteral("sub-IFD");
    }
    return QString();
}

// Links to blocks ExifTool reads with tables of their own, none of them modelled here.
bool unmodelled_link(quint16 tag)
{
    switch (tag) {
    case 0x4748: // Microsoft stitch info
    case 0x8290: // Kodak IFD
    case 0x8568: // AFCP IPTC
    case 0x8606: // Leaf data
    case 0x8649: // Photoshop resources
    case 0x888a: // Leaf sub-IFD
    case 0x935c: // Photoshop document data
    case 0xc68c: // DNG original raw data
    case 0xc68f: // as-shot ICC profile
    case 0xc691: // current ICC profile
    case 0xc6f5: // DNG profile IFD
    case 0xc7d5: // Nikon NEF info
    case 0xfe00: // Kodak KDC IFD
        return true;
    default:
        return false;
    }
}

class IfdWalk
{
public:
    using Reader = std::function<std::optional<QByteArray>(quint64, quint64)>;

    IfdWalk(Reader read, IfdHost host, StillLayout *layout = nullptr)
        : m_read(std::move(read))
        , m_host(host)
        , m_layout(layout)
    {
    }

    QString run()
    {
        const std::optional<QByteArray> head = m_read(0, 8);
        if (!head)
            return QStringLiteral("TIFF header cut short");
        if (head->startsWith(QByteArray("II*\0", 4)))
            m_little = true;
        else if (head->startsWith(QByteArray("MM\0*", 4)))
            m_little = false;
        else
            return QStringLiteral("TIFF header of an unknown form");
        return walk(u32(*head, 4), Kind::Ifd0, 0);
    }

private:
    quint16 u16(const QByteArray &bytes, qsizetype at) const
    {
        return m_little ? quint16(byte_at(bytes, at) | (byte_at(bytes, at + 1) << 8))
                        : big_endian_16(bytes, at);
    }
    quint32 u32(const QByteArray &bytes, qsizetype at) const
    {
        return m_little ? byte_at(bytes, at) | (byte_at(bytes, at + 1) << 8) | (byte_at(bytes, at + 2) << 16)
                | (byte_at(bytes, at + 3) << 24)
                        : big_endian_32(bytes, at);
    }

    // Where each of the reader's tags may stand: dates and the user comment in the EXIF IFD (dates
    // also in IFD0), the make and description in IFD0 or the chain, the image size anywhere but in
    // the GPS and interoperability IFDs (whose tables name none of them).
    static QString misplaced(quint16 tag, Kind kind)
    {
        const bool dates = tag == 0x9003 || tag == 0x9004;
        const bool texts = tag == 0x010e || tag == 0x010f;
        const bool size = tag == 0x0100 || tag == 0x0101;
        bool allowed = true;
        if (kind == Kind::Gps || kind == Kind::Interop)
            allowed = !dates && !texts && !size && tag != 0x9286;
        else if (dates)
            allowed = kind == Kind::Ifd0 || kind == Kind::Exif;
        else if (texts)
            allowed = kind == Kind::Ifd0 || kind == Kind::Chain;
        else if (tag == 0x9286)
            allowed = kind == Kind::Exif;
        else if (size)
            allowed = kind != Kind::Gps && kind != Kind::Interop;
        return allowed ? QString() : QStringLiteral("tag 0x%1").arg(tag, 4, 16, QLatin1Char('0'));
    }

    QString walk(quint64 offset, Kind kind, int index)
    {
        const QString where = kind_name(kind, index);
        if (stop_requested())
            return QStringLiteral("stopped");
        if (++m_ifds > kMaxIfds)
            return QStringLiteral("more than %1 IFDs").arg(kMaxIfds);
        if (m_seen.contains(offset))
            return QStringLiteral("%1 links back to an IFD read before").arg(where);
        m_seen.insert(offset);
        const std::optional<QByteArray> count_bytes = m_read(offset, 2);
        if (!count_bytes)
            return QStringLiteral("%1 outside the file").arg(where);
        const quint16 count = u16(*count_bytes, 0);
        const std::optional<QByteArray> entries = m_read(offset + 2, quint64(count) * 12);
        if (!entries)
            return QStringLiteral("%1 runs past the end of the file").arg(where);
        const std::optional<QByteArray> next_bytes = m_read(offset + 2 + quint64(count) * 12, 4);
        const quint64 next = next_bytes ? u32(*next_bytes, 0) : 0;
        QList<std::pair<quint64, Kind>> links;
        for (int e = 0; e < count; ++e) {
            const qsizetype at = qsizetype(e) * 12;
            const quint16 tag = u16(*entries, at);
            const quint16 type = u16(*entries, at + 2);
            const quint32 values = u32(*entries, at + 4);
            const quint32 value = u32(*entries, at + 8);
            if (const QString wrong = misplaced(tag, kind); !wrong.isEmpty())
                return QStringLiteral("%1 in the %2").arg(wrong, where);
            if (unmodelled_link(tag))
                return QStringLiteral("link 0x%1 in the %2").arg(tag, 4, 16, QLatin1Char('0')).arg(where);
            switch (tag) {
            case 0x8769:
            case 0x8825:
                if (kind != Kind::Ifd0)
                    return QStringLiteral("%1 linked from the %2")
                        .arg(tag == 0x8769 ? QStringLiteral("EXIF IFD") : QStringLiteral("GPS IFD"), where);
                links.append({ value, tag == 0x8769 ? Kind::Exif : Kind::Gps });
                break;
            case 0xa005:
                if (kind != Kind::Exif)
                    return QStringLiteral("interoperability IFD linked from the %1").arg(where);
                links.append({ value, Kind::Interop });
                break;
            case 0x927c:
                if (kind != Kind::Exif)
                    return QStringLiteral("maker notes in the %1").arg(where);
                break;
            case 0x83bb:
            case 0x02bc:
            case 0xc634:
                if (m_host != IfdHost::Tiff || kind != Kind::Ifd0)
                    return QStringLiteral("link 0x%1 in the %2").arg(tag, 4, 16, QLatin1Char('0')).arg(where);
                if (m_layout && tag == 0x02bc) {
                    // The packet's bytes, in the entry or where it points.
                    const bool bytes = type == 1 || type == 7;
                    const std::optional<QByteArray> packet = !bytes ? std::nullopt
                        : values <= 4                               ? entries->mid(at + 8, values)
                                                                    : m_read(value, values);
                    if (!packet)
                        return QStringLiteral("XMP packet of an unusual form in the IFD0");
                    m_layout->has_xmp = true;
                    m_layout->xmp = *packet;
                }
                if (m_layout && tag == 0x83bb)
                    m_layout->has_iptc = true;
                break;
            case 0x014a: {
                if (m_host != IfdHost::Tiff || (kind != Kind::Ifd0 && kind != Kind::Chain))
                    return QStringLiteral("sub-IFDs linked from the %1").arg(where);
                if ((type != 4 && type != 13) || values == 0 || values > kMaxIfds)
                    return QStringLiteral("sub-IFD list of an unusual form in the %1").arg(where);
                if (values == 1) {
                    links.append({ value, Kind::Sub });
                    break;
                }
                const std::optional<QByteArray> list = m_read(value, quint64(values) * 4);
                if (!list)
                    return QStringLiteral("sub-IFD list outside the file");
                for (quint32 s = 0; s < values; ++s)
                    links.append({ u32(*list, qsizetype(s) * 4), Kind::Sub });
                break;
            }
            default:
                break;
            }
        }
        for (const auto &[link, link_kind] : std::as_const(links)) {
            const QString why = walk(link, link_kind, 0);
            if (!why.isEmpty())
                return why;
        }
        if ((kind == Kind::Ifd0 || kind == Kind::Chain) && next != 0) {
            // An EXIF block holds IFD0 and at most the thumbnail's IFD1.
            if (m_host == IfdHost::Embedded && index >= 1)
                return QStringLiteral("EXIF block with a third IFD");
            return walk(next, Kind::Chain, index + 1);
        }
        return QString();
    }

    static constexpr int kMaxIfds = 64;
    Reader m_read;
    IfdHost m_host;
    StillLayout *m_layout = nullptr;
    bool m_little = true;
    QSet<quint64> m_seen;
    int m_ifds = 0;
};

} // namespace

QString exif_block_layout(const QByteArray &tiff)
{
    IfdWalk walk(
        [&tiff](quint64 offset, quint64 length) -> std::optional<QByteArray> {
            if (offset > quint64(tiff.size()) || length > quint64(tiff.size()) - offset)
                return std::nullopt;
            return tiff.mid(qsizetype(offset), qsizetype(length));
        },
        IfdHost::Embedded);
    return walk.run();
}

QString tiff_file_layout(ByteSource &source, StillLayout &layout)
{
    layout = StillLayout();
    IfdWalk walk([&source](quint64 offset, quint64 length) { return source.read(offset, length); },
        IfdHost::Tiff, &layout);
    return walk.run();
}

} // namespace native_still_detail
