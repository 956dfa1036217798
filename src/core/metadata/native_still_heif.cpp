// The boxes of a HEIF (or AVIF) file the native reader models: the primary item, its size, and the
// one EXIF and one XMP item ExifTool reads as the file's own.
#include "metadata/native_still_heif.h"
#include "metadata/native_still_layout.h"

#include <QHash>
#include <QSet>

#include <limits>

namespace native_still_detail {
namespace {

// True when libexiv2 reads the same EXIF and XMP items of a HEIF as ExifTool: at most one of
// each, describing the primary item (or no item), each in one piece of this file, and the EXIF
// block's TIFF header where ExifTool's header length puts it (libexiv2 takes the first "II" or
// "MM" it finds instead). The reason to defer otherwise.
bool heif_metadata_items_agree(const QByteArray &meta, const QList<Box> &children, quint32 primary,
    ByteSource &source, HeifLayout &layout, QString &why)
{
    // Sets the reason and gives false, so each refusal below is a single return.
    const auto fail = [&why](const char *reason) {
        why = QString::fromLatin1(reason);
        return false;
    };
    // The positions in `children` count from the start of `meta`, so both must come from the same
    // buffer.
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
            // Four bytes of version and flags come first, then an entry count of two bytes in
            // version 0 and four in later ones, so the entries start at 6 or 8. The count is not
            // read; the boxes are walked to the end instead.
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
                // After the version bytes and the item number come two bytes of protection index
                // and four of type. A version 2 entry therefore needs at least 4 + 2 + 6 = 12
                // bytes.
                if (body.size() < 4 + id_size + 6)
                    return fail("HEIF item entry that does not parse");
                const quint32 item = id_size == 2 ? big_endian_16(body, 4) : big_endian_32(body, 4);
                qsizetype at = 4 + id_size;
                const quint16 protection = big_endian_16(body, at);
                const QByteArray type = body.mid(at + 2, 4);
                at += 6;
                // This covers items of every type, before the ones that are not metadata are
                // skipped, since a repeated number would make it unclear which entry a location or
                // reference means.
                if (items.contains(item))
                    return fail("HEIF with two entries for one item");
                items.insert(item);
                if (type != "Exif" && type != "mime")
                    continue;
                QByteArray content_type;
                QByteArray encoding;
                if (type == "mime") {
                    // A mime entry goes on with its name, its content type and an optional
                    // encoding, each ended by a NUL. The name is read only to move `at` to the
                    // content type.
                    const std::optional<QByteArray> name = nul_ended(body, at);
                    const std::optional<QByteArray> given = name ? nul_ended(body, at) : std::nullopt;
                    if (!given)
                        return fail("HEIF item entry that does not parse");
                    content_type = *given;
                    // The encoding may be missing or lack its NUL. A failed nul_ended leaves `at`
                    // where it was, so the rest of the entry is taken, which is empty when nothing
                    // follows.
                    encoding = nul_ended(body, at).value_or(body.mid(at));
                    if (content_type != "application/rdf+xml")
                        return fail("HEIF item of type mime that is not XMP");
                }
                // In either case the stored bytes are not the plain metadata, so reading them
                // directly would give something else.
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
            // Four widths are packed in sixteen bits: 0x4480 means offsets of 4 bytes, lengths of
            // 4, a base of 8 and no index. In version 0 the lowest four bits are reserved, so they
            // are not taken as an index width.
            const quint16 sizes = big_endian_16(content, 4);
            const int offset_size = sizes >> 12;
            const int length_size = (sizes >> 8) & 0x0f;
            const int base_size = (sizes >> 4) & 0x0f;
            const int index_size = version == 0 ? 0 : sizes & 0x0f;
            if (version == 2 && content.size() < 10)
                return fail("HEIF item locations that do not parse");
            // The count has at most 32 bits and is multiplied by at most 23 below, so the product
            // fits in 64 bits. With a 4-byte base in version 0 each entry counts as 8 bytes: 16
            // bytes left allow a count of 2, and 3 is refused.
            const quint64 entries = version < 2 ? big_endian_16(content, 6) : big_endian_32(content, 6);
            qsizetype at = version < 2 ? 8 : 10;
            // An entry takes at least its item, reference, base and extent count: a count the box
            // cannot hold is refused before any entry is read.
            if (entries * quint64(version < 2 ? 4 + base_size : 8 + base_size) > quint64(content.size() - at))
                return fail("HEIF item locations that claim more items than the box holds");
            for (quint64 e = 0; e < entries; ++e) {
                // Asked at the first entry and then every 4096, so a long list can be abandoned
                // without reading the flag each time.
                if ((e & 0xfff) == 0 && stop_requested())
                    return fail("stopped");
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
                    // The low four bits say what the offset counts from; 0 means the file itself.
                    // Version 0 has no such field, and `method` then stays 0.
                    method = big_endian_16(content, at) & 0x0f;
                    at += 2;
                }
                if (content.size() - at < 2)
                    return fail("HEIF item locations that do not parse");
                const quint16 reference = big_endian_16(content, at);
                at += 2;
                // A base of width 0 reads as 0. A width other than 0, 4 or 8 gives nothing and
                // ends in a refusal, as it does for the three extent fields below.
                const std::optional<quint64> base = big_endian_n(content, at, base_size);
                if (!base || content.size() - at < 2)
                    return fail("HEIF item locations that do not parse");
                const quint16 extents = big_endian_16(content, at);
                at += 2;
                std::optional<Place> place;
                // Only the first extent is read; the others are passed over whole, so that extents
                // of no width cost nothing however many the box claims.
                const qsizetype extent_size = index_size + offset_size + length_size;
                if (extents > 0) {
                    // The index is read only to step over it. Each read depends on the one before,
                    // so checking `length` alone covers all three.
                    const std::optional<quint64> index = big_endian_n(content, at, index_size);
                    const std::optional<quint64> offset
                        = index ? big_endian_n(content, at, offset_size) : std::nullopt;
                    const std::optional<quint64> length
                        = offset ? big_endian_n(content, at, length_size) : std::nullopt;
                    if (!length)
                        return fail("HEIF item locations that do not parse");
                    // A sum that would wrap could point at unrelated bytes. The item is left
                    // without a place instead, which matters only if it turns out to be the EXIF
                    // or XMP item.
                    if (*offset <= std::numeric_limits<quint64>::max() - *base)
                        place = Place { *base + *offset, *length };
                    // The remaining extents must still fit: with 3 extents of 8 bytes each, 16
                    // bytes have to follow the first one.
                    if (content.size() - at < extent_size * (extents - 1))
                        return fail("HEIF item locations that do not parse");
                    at += extent_size * (extents - 1);
                }
                if (places.contains(item))
                    return fail("HEIF with two locations for one item");
                // An item stored elsewhere or in several pieces is entered with no place rather
                // than left out, so that a second location for it is still noticed.
                places.insert(item, method == 0 && reference == 0 && extents == 1 ? place : std::nullopt);
            }
        } else if (box.type == "iref") {
            if (++reference_lists > 1 || content.size() < 4)
                return fail("HEIF item references that do not parse");
            // Item numbers take two bytes in version 0 and four otherwise, both for the referring
            // item and for those it refers to.
            const int id_size = content.at(0) == 0 ? 2 : 4;
            const std::optional<QList<Box>> references = boxes_in(content, 4, content.size());
            if (!references)
                return fail("HEIF item references that do not parse");
            for (const Box &reference : *references) {
                // Only "cdsc" references, which say that one item describes others, bear on whose
                // metadata this is.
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
                // The length must match exactly: 3 targets with two-byte numbers make 2 + 2 + 6 =
                // 10 bytes.
                if (body.size() != id_size + 2 + qsizetype(count) * id_size)
                    return fail("HEIF item references that do not parse");
                // Targets are appended, so several references from one item add up instead of the
                // last one replacing the others.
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
        // An item the location box does not mention gives an empty value here too, and is refused
        // like one in several pieces. So is a length of 0.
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
    // Set before the checks below, so it is also true when one of them refuses the file.
    layout.has_exif = exif_item.has_value();
    if (exif_item) {
        // An EXIF item that describes nothing passes, since only an item with references that all
        // miss the primary one counts as another's.
        if (of_other_item(*exif_item))
            return fail("HEIF EXIF of an item other than the primary one");
        const std::optional<QByteArray> block = item_bytes(*exif_item, "EXIF");
        if (!block)
            return false;
        // Both marks contain a NUL, hence the explicit length of 4. Fewer than four bytes left at
        // `at` cannot match.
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
        // The length is tested first, so a start past the end never reaches tiff_at; at least one
        // byte must follow the eight of the TIFF header.
        if (start + 8 >= quint64(block->size()) || !tiff_at(qsizetype(start)))
            return fail("HEIF EXIF block without a TIFF header where ExifTool looks");
        // `at + 1` goes no further than `start`, which the test above has placed inside the block.
        // The last step pairs the byte before the header with its first, so an 'I' right before
        // "II" is caught as well.
        for (qsizetype at = 0; at < qsizetype(start); ++at) {
            const char c = block->at(at);
            if ((c == 'I' || c == 'M') && block->at(at + 1) == c)
                return fail("HEIF EXIF block with a TIFF byte order mark before its TIFF header");
        }
        // The block is cut at its TIFF header first, because offsets inside TIFF data count from
        // there. An answer that is not empty becomes the reason to defer.
        if (const QString links = exif_block_layout(block->mid(qsizetype(start))); !links.isEmpty()) {
            why = links;
            return false;
        }
    }
    if (xmp_item) {
        const std::optional<QByteArray> packet = item_bytes(*xmp_item, "XMP");
        if (!packet)
            return false;
        // The item's own bytes are read, not the packet libexiv2 keeps (which it has rewritten).
        layout.xmp = *packet;
        // Unlike EXIF, XMP of another item is not refused; it is handed over with this mark for
        // the caller to weigh.
        layout.xmp_of_other_item = of_other_item(*xmp_item);
    }
    return true;
}

} // namespace

// Gives an empty text when the file fits the model, else the reason to defer, in which case
// `layout` may be partly filled and should not be used. The top-level walk loads the meta box, its
// children give the primary item and the properties, and only then can the metadata items be
// checked and the image size chosen, since both depend on the primary item.
QString heif_layout(ByteSource &source, HeifLayout &layout)
{
    layout = HeifLayout();
    QString why;
    // The top-level boxes, read header by header: the image data is never read.
    QByteArray meta;
    bool has_meta = false;
    quint64 at = 0;
    while (at < source.size()) {
        // Sixteen bytes cover the longer header with a 64-bit size. Near the end of the file fewer
        // are asked for, because `read` gives nothing when the full length is not there; under
        // eight there is no header at all.
        const std::optional<QByteArray> head = source.read(at, std::min<quint64>(16, source.size() - at));
        if (!head || head->size() < 8) {
            why = QStringLiteral("HEIF box cut short");
            return why;
        }
        quint64 size = big_endian_32(*head, 0);
        quint64 header = 8;
        if (size == 1) {
            if (head->size() < 16) {
                why = QStringLiteral("HEIF box cut short");
                return why;
            }
            size = (quint64(big_endian_32(*head, 8)) << 32) | big_endian_32(*head, 12);
            header = 16;
        } else if (size == 0) {
            size = source.size() - at;
        }
        // A size below the header's would make `size - header` wrap further down, and a box has to
        // end within the file for the walk to land on the next one.
        if (size < header || size > source.size() - at) {
            why = QStringLiteral("HEIF box runs past the end of the file");
            return why;
        }
        const QByteArray type = head->mid(4, 4);
        // The list of modelled boxes below would turn this one away as well; testing it first
        // gives the more exact reason.
        if (type == "moov") {
            why = QStringLiteral("HEIF with a movie box, whose dates ExifTool also reads");
            return why;
        }
        // Beside the meta box only the file type, the image data and free space are modelled.
        if (type != "meta" && type != "ftyp" && type != "mdat" && type != "free" && type != "skip") {
            why = QStringLiteral("HEIF box '%1'").arg(printable(type));
            return why;
        }
        if (type == "meta") {
            if (has_meta) {
                why = QStringLiteral("HEIF with two meta boxes");
                return why;
            }
            // `read` also refuses more than its limit of 16 MiB, so an oversized meta box is never
            // loaded.
            const std::optional<QByteArray> content = source.read(at + header, size - header);
            if (!content) {
                why = QStringLiteral("HEIF meta box too large or cut short");
                return why;
            }
            meta = *content;
            has_meta = true;
        }
        at += size;
    }
    // A meta box too short for its four bytes of version and flags ends here too, which lets the
    // children be read from position 4.
    if (!has_meta || meta.size() < 4) {
        why = QStringLiteral("HEIF without a meta box");
        return why;
    }

    const auto fail = [&why](const char *reason) {
        why = QString::fromLatin1(reason);
        return why;
    };
    const std::optional<QList<Box>> children = boxes_in(meta, 4, meta.size());
    if (!children)
        return fail("HEIF meta box that does not parse");
    std::optional<quint32> primary;
    QList<std::pair<QByteArray, QByteArray>> properties; // type, content, in index order (from 1)
    QHash<quint32, QList<quint32>> associations; // item → property indices
    bool seen_properties = false;
    for (const Box &box : *children) {
        // The meta box's own boxes that are modelled; any other (QuickTime keys and values, a uuid
        // box) holds what ExifTool may read as one of the program's columns.
        static const QList<QByteArray> modelled
            = { "hdlr", "pitm", "iinf", "iloc", "iref", "iprp", "dinf", "idat" };
        if (!modelled.contains(box.type))
            return QStringLiteral("HEIF meta box holding a '%1' box").arg(printable(box.type));
        const QByteArray content = meta.mid(qsizetype(box.content), qsizetype(box.end - box.content));
        if (box.type == "pitm") {
            // Version 0 holds a two-byte item number after the four bytes of version and flags, 6
            // in all; later versions hold four bytes, 8 in all.
            const bool wide = content.size() >= 1 && content.at(0) != 0;
            if (primary || content.size() < (wide ? 8 : 6))
                return fail("HEIF primary item that does not parse");
            primary = wide ? big_endian_32(content, 4) : big_endian_16(content, 4);
        } else if (box.type == "iprp") {
            if (seen_properties)
                return fail("HEIF with two property boxes");
            seen_properties = true;
            // This box and the property container inside it have no version bytes, so their boxes
            // start at 0.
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
                    // The order has to be kept, as the property map names a property by its place
                    // in this list, counted from 1.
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
                    // The lowest flag bit widens each association from one byte to two. The top
                    // bit only marks a property as essential and is masked off below: 0x83 in the
                    // narrow form means property 3.
                    const bool wide_index = (static_cast<unsigned char>(body.at(3)) & 1) != 0;
                    const quint32 entries = big_endian_32(body, 4);
                    qsizetype pos = 8;
                    // The count is not tested beforehand. Each entry takes at least three bytes,
                    // so a false count ends at the size check once the box runs out.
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
                            // Index 0 stands for no property and matches nothing later, where the
                            // search starts at 1.
                            indices.append(index);
                        }
                    }
                }
            }
        }
    }
    // Checked after the loop because the boxes may come in any order, with the primary item after
    // the properties.
    if (!primary)
        return fail("HEIF without a primary item");
    if (!heif_metadata_items_agree(meta, *children, *primary, source, layout, why))
        return why;

    // ExifTool takes every spatial extent of version 0 that belongs to the primary item or to no
    // item, the last one found winning: exactly one is needed here.
    std::optional<QSize> found;
    for (qsizetype index = 0; index < properties.size(); ++index) {
        if (properties.at(index).first != "ispe")
            continue;
        bool other_item = false;
        bool primary_item = false;
        for (auto item = associations.cbegin(); item != associations.cend(); ++item) {
            // The list counts from 0 and the associations from 1, so the first property is looked
            // up as 1.
            if (item.value().contains(quint32(index + 1)))
                (item.key() == *primary ? primary_item : other_item) = true;
        }
        // A size tied only to other items, such as a thumbnail's, is passed over. One tied to the
        // primary item as well as to others counts, and so does one tied to no item.
        if (!primary_item && other_item)
            continue;
        const QByteArray &content = properties.at(index).second;
        // Four bytes of version and flags, four of width and four of height make 12. Comparing the
        // first four with 0 asks for version 0 with no flags set.
        if (content.size() < 12 || big_endian_32(content, 0) != 0)
            return fail("HEIF image size of an unusual form");
        if (found)
            return fail("HEIF primary item with two image sizes");
        const quint32 width = big_endian_32(content, 4);
        const quint32 height = big_endian_32(content, 8);
        // The file stores unsigned 32-bit numbers while QSize holds int, so a larger value would
        // turn negative in the conversion.
        if (width > quint32(std::numeric_limits<int>::max())
            || height > quint32(std::numeric_limits<int>::max()))
            return fail("HEIF image size out of range");
        found = QSize(int(width), int(height));
    }
    if (!found)
        return fail("HEIF primary item without an image size");
    layout.size = *found;
    return QString();
}

} // namespace native_still_detail
