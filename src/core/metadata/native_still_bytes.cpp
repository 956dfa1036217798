/*
 * Reads raw bytes with their bounds checked first. ByteSource copies a stretch of the open file
 * into memory, and the other helpers work on such a buffer, where a read that falls short gives
 * nothing and leaves the caller's position unmoved. The stop flag belongs to one thread, so it has
 * to be set on the thread that does the reading.
 */
#include "metadata/native_still_bytes.h"

#include <algorithm>

namespace native_still_detail {

ByteSource::ByteSource(Exiv2::BasicIo &io)
    : m_io(io)
{
    m_open = m_io.open() == 0;
    m_size = m_open ? quint64(m_io.size()) : 0;
}

ByteSource::~ByteSource()
{
    if (m_open)
        m_io.close();
}

std::optional<QByteArray> ByteSource::read(quint64 offset, quint64 length)
{
    // Comparing with what is left after `offset` avoids a sum that could wrap: with 100 bytes,
    // offset 90 and length 11, 11 exceeds 10 and is refused.
    if (!m_open || offset > m_size || length > m_size - offset || length > kMaxRead)
        return std::nullopt;
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (m_io.seek(int64_t(offset), Exiv2::BasicIo::beg) != 0)
        return std::nullopt;
    if (length > 0 && m_io.read(reinterpret_cast<Exiv2::byte *>(bytes.data()), long(length)) != long(length))
        return std::nullopt;
    return bytes;
}

std::optional<quint64> big_endian_n(const QByteArray &bytes, qsizetype &at, int width)
{
    if (width != 0 && width != 4 && width != 8)
        return std::nullopt;
    // Width 0 passes and yields 0 without moving `at`, which suits fields a box declares as
    // absent.
    if (bytes.size() - at < width)
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | byte_at(bytes, at + i);
    at += width;
    return value;
}

std::optional<QByteArray> nul_ended(const QByteArray &bytes, qsizetype &at)
{
    const qsizetype end = bytes.indexOf('\0', at);
    if (end < 0)
        return std::nullopt;
    const QByteArray text = bytes.mid(at, end - at);
    at = end + 1;
    return text;
}

QByteArray up_to_nul(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

QString printable(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes)
        text.append(c >= 0x20 && c <= 0x7e ? QLatin1Char(c) : QLatin1Char('?'));
    return text;
}

bool plain_ascii(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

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
        // The size counts the header too. A smaller one would put the content past the box's end,
        // and a very small one would hardly move the loop forward.
        if (size < quint64(header) || size > quint64(to - at))
            return std::nullopt;
        // These positions count from the start of `bytes`, not of the file.
        boxes.append({ bytes.mid(at + 4, 4), quint64(at + header), quint64(at) + size });
        at += qsizetype(size);
    }
    return boxes;
}

namespace {
thread_local const std::atomic<bool> *t_stop = nullptr;
}

void set_stop_flag(const std::atomic<bool> *flag)
{
    t_stop = flag;
}

bool stop_requested()
{
    return t_stop && t_stop->load(std::memory_order_relaxed);
}

} // namespace native_still_detail
