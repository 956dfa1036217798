/*
 * Reads the text entries of a PNG held in memory and writes a copy with some of them replaced.
 * chunks_of splits the stream into chunks by offset, entry_of decodes one chunk if it is text, and
 * both public functions are built on these two. Pixel data is neither decoded nor changed:
 * with_entries copies the other chunks byte for byte. A stream that cannot be split up to its IEND
 * chunk gives nothing, while a single bad text chunk is only passed over. Checksums are written
 * for new chunks but not verified on reading.
 */
#include "thumbnails/png_text.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// Given apart from the array, whose closing zero makes it 9 bytes long.
constexpr qsizetype kSignatureSize = 8;
// Text entries are a few hundred bytes; a compressed one that grows past this is not one we want.
constexpr qsizetype kMaxInflated = 1 << 20;

// Positions of one chunk within the PNG it was found in: 4 bytes of length, 4 of type, the data,
// then a 4-byte CRC. Only the type is copied, so the offsets mean something only together with
// that same byte array. IHDR, first after the signature, has start 8, data 16 and length 13, so
// end() is 33, where the next chunk starts.
struct Chunk {
    QByteArray type;
    qsizetype start = 0; // of the length field
    qsizetype data = 0;
    qsizetype length = 0;
    qsizetype end() const { return data + length + 4; }
};

// The chunks up to and including IEND, or nothing when the stream is cut short or malformed.
std::optional<QList<Chunk>> chunks_of(const QByteArray &png)
{
    if (png.size() < kSignatureSize || !png.startsWith(QByteArrayView(kSignature, kSignatureSize)))
        return std::nullopt;
    QList<Chunk> chunks;
    qsizetype at = kSignatureSize;
    while (true) {
        // Length, type and CRC take 12 bytes even when a chunk has no data.
        if (png.size() - at < 12)
            return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        // PNG limits a length to 31 bits. Comparing with the bytes left, rather than adding to the
        // offset, cannot overflow, and the check above keeps the difference from going negative.
        if (length > 0x7FFFFFFFu || qsizetype(length) > png.size() - at - 12)
            return std::nullopt;
        Chunk chunk { png.mid(at + 4, 4), at, at + 8, qsizetype(length) };
        chunks.append(chunk);
        at = chunk.end();
        // IEND is the only successful way out; bytes after it are ignored, and so are not in the
        // copy with_entries makes.
        if (chunk.type == "IEND")
            return chunks;
    }
}

std::optional<QByteArray> inflated(QByteArrayView compressed)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    // zlib's input pointer is not const by default, but inflate() does not write through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    QByteArray out;
    std::array<char, 16384> buffer {};
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), qsizetype(buffer.size() - stream.avail_out));
        // Checked after each piece of at most 16384 bytes, so a small chunk that unpacks to
        // something huge is stopped soon after 1 MiB. The status is then still Z_OK, which the
        // test below turns into nothing.
        if (out.size() > kMaxInflated || (status == Z_BUF_ERROR && stream.avail_in == 0))
            break;
    }
    inflateEnd(&stream);
    // Only Z_STREAM_END means the whole text was unpacked; a stream cut short gives nothing rather
    // than a part.
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// The keyword and value of a text chunk, or nothing for another chunk or a malformed one.
std::optional<std::pair<QByteArray, QString>> entry_of(const QByteArray &png, const Chunk &chunk)
{
    if (chunk.type != "tEXt" && chunk.type != "zTXt" && chunk.type != "iTXt")
        return std::nullopt;
    const QByteArrayView data(png.constData() + chunk.data, chunk.length);
    const qsizetype end_of_key = data.indexOf('\0');
    // Covers both a missing separator (-1) and an empty keyword (0).
    if (end_of_key < 1)
        return std::nullopt;
    const QByteArray key = data.first(end_of_key).toByteArray();
    const QByteArrayView rest = data.sliced(end_of_key + 1);
    if (chunk.type == "tEXt")
        return std::pair { key, QString::fromLatin1(rest) };
    if (chunk.type == "zTXt") {
        // The byte after the keyword is the compression method; 0, deflate, is the only one PNG
        // defines.
        if (rest.isEmpty() || rest.front() != 0)
            return std::nullopt;
        const std::optional<QByteArray> text = inflated(rest.sliced(1));
        if (!text)
            return std::nullopt;
        return std::pair { key, QString::fromLatin1(*text) };
    }
    // iTXt: compression flag and method, language tag, translated keyword, then the UTF-8 text.
    if (rest.size() < 2)
        return std::nullopt;
    const bool compressed = rest.at(0) != 0;
    QByteArrayView tail = rest.sliced(2);
    // Steps over the language tag and the translated keyword, each ended by a zero and possibly
    // empty. With "en", a zero, another zero and "Hi", the first pass leaves the second zero and
    // "Hi", the second pass leaves "Hi".
    for (int skip = 0; skip < 2; ++skip) {
        const qsizetype zero = tail.indexOf('\0');
        if (zero < 0)
            return std::nullopt;
        tail = tail.sliced(zero + 1);
    }
    if (!compressed)
        return std::pair { key, QString::fromUtf8(tail) };
    const std::optional<QByteArray> text = inflated(tail);
    if (!text)
        return std::nullopt;
    return std::pair { key, QString::fromUtf8(*text) };
}

// Decides whether a value fits a tEXt chunk, whose text is Latin-1; other values need iTXt.
bool is_latin1(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
}

void append_chunk(QByteArray &out, QByteArrayView type, const QByteArray &data)
{
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    out.append(length, 4);
    // The length field counts the data alone, but the CRC covers type and data, so the two are
    // joined first. Data of 4 bytes gives length 4, a CRC over 8 bytes and a chunk of 16.
    QByteArray body = type.toByteArray() + data;
    out.append(body);
    char crc[4];
    qToBigEndian<quint32>(quint32(crc32(crc32(0L, Z_NULL, 0),
                              reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
        crc);
    out.append(crc, 4);
}

} // namespace

namespace png_text {

std::optional<QHash<QByteArray, QString>> read(const QByteArray &png)
{
    const std::optional<QList<Chunk>> chunks = chunks_of(png);
    if (!chunks)
        return std::nullopt;
    QHash<QByteArray, QString> entries;
    for (const Chunk &chunk : *chunks) {
        // When a keyword occurs more than once, the first chunk wins.
        if (const auto entry = entry_of(png, chunk); entry && !entries.contains(entry->first))
            entries.insert(entry->first, entry->second);
    }
    return entries;
}

std::optional<QByteArray> with_entries(const QByteArray &png, const Entries &entries)
{
    const std::optional<QList<Chunk>> chunks = chunks_of(png);
    if (!chunks || chunks->isEmpty() || chunks->front().type != "IHDR")
        return std::nullopt;
    for (const auto &[key, value] : entries) {
        // PNG keywords are 1 to 79 bytes long, and a zero inside one would end it early. One bad
        // key refuses the whole call before anything is written.
        if (key.isEmpty() || key.size() > 79 || key.contains('\0'))
            return std::nullopt;
    }
    const auto replaced = [&](const QByteArray &key) {
        return std::any_of(
            entries.cbegin(), entries.cend(), [&](const auto &entry) { return entry.first == key; });
    };
    QByteArray out(kSignature, kSignatureSize);
    out.reserve(png.size() + 512);
    for (const Chunk &chunk : *chunks) {
        const auto entry = entry_of(png, chunk);
        const bool text_chunk = chunk.type == "tEXt" || chunk.type == "zTXt" || chunk.type == "iTXt";
        // Drops the old value of each keyword being written. A text chunk that cannot be decoded
        // has no known keyword and is copied as it is.
        if (text_chunk && entry && replaced(entry->first))
            continue;
        out.append(png.constData() + chunk.start, chunk.end() - chunk.start);
        // The new entries go right behind IHDR, which has to stay first, and ahead of the image
        // data.
        if (chunk.type != "IHDR")
            continue;
        for (const auto &[key, value] : entries) {
            // Latin-1 values are stored as tEXt, others as iTXt. The five zeros there end the
            // keyword, mark the text as uncompressed, give the method, and stand for an empty
            // language tag and an empty translated keyword.
            if (is_latin1(value))
                append_chunk(out, "tEXt", key + '\0' + value.toLatin1());
            else
                append_chunk(out, "iTXt", key + QByteArray("\0\0\0\0\0", 5) + value.toUtf8());
        }
    }
    return out;
}

} // namespace png_text
