#pragma once

// Byte-level helpers shared by the parts of the native still reader: reading a file libexiv2 has
// open by offset, numbers of either byte order, the boxes of an ISO base media file, and the stop
// that a long walk looks at.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <optional>

// libexiv2 0.27 still names std::auto_ptr in its headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/basicio.hpp>
#pragma GCC diagnostic pop

namespace native_still_detail {

// Reads parts of the file libexiv2 has open, by offset, never past its end.
class ByteSource
{
public:
    explicit ByteSource(Exiv2::BasicIo &io);
    ~ByteSource();
    ByteSource(const ByteSource &) = delete;
    ByteSource &operator=(const ByteSource &) = delete;

    quint64 size() const { return m_size; }
    // `length` bytes from `offset`, or nothing when they are not all there.
    std::optional<QByteArray> read(quint64 offset, quint64 length);

    static constexpr quint64 kMaxRead = 16 * 1024 * 1024;

private:
    Exiv2::BasicIo &m_io;
    bool m_open = false;
    quint64 m_size = 0;
};

inline quint32 byte_at(const QByteArray &bytes, qsizetype at)
{
    return quint32(static_cast<unsigned char>(bytes.at(at)));
}

inline quint32 big_endian_32(const QByteArray &bytes, qsizetype at)
{
    return (byte_at(bytes, at) << 24) | (byte_at(bytes, at + 1) << 16) | (byte_at(bytes, at + 2) << 8)
        | byte_at(bytes, at + 3);
}

inline quint16 big_endian_16(const QByteArray &bytes, qsizetype at)
{
    return quint16((byte_at(bytes, at) << 8) | byte_at(bytes, at + 1));
}

// A number of `width` bytes (0, 4 or 8), big-endian, from `at` on; nothing past the end.
std::optional<quint64> big_endian_n(const QByteArray &bytes, qsizetype &at, int width);

// The string up to a NUL from `at` on (moving past the NUL); nothing when no NUL ends it.
std::optional<QByteArray> nul_ended(const QByteArray &bytes, qsizetype &at);

QByteArray up_to_nul(const QByteArray &bytes);
// A name read from the file, fit for a message (anything but printable ASCII shown as '?').
QString printable(const QByteArray &bytes);
bool plain_ascii(const QByteArray &text);

// One box of an ISO base media file: its type and where its content lies.
struct Box {
    QByteArray type;
    quint64 content = 0;
    quint64 end = 0;
};

// The boxes one after another in [from, to) of `bytes`; nothing when one runs past the end.
std::optional<QList<Box>> boxes_in(const QByteArray &bytes, qsizetype from, qsizetype to);

// The stop the reading thread looks at inside long walks (set by the pool that reads the files).
void set_stop_flag(const std::atomic<bool> *flag);
bool stop_requested();

} // namespace native_still_detail
