#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <compare>

// A capture time as the camera wrote it: a calendar date and a wall-clock time with no zone.
// Held as microseconds from 1970-01-01 00:00:00 so that a daylight-saving gap of the machine's
// zone can never shift or invalidate it, and so folder-dated files can be ordered by a
// microsecond position inside their day.
class LocalDateTime
{
public:
    LocalDateTime() = default;
    LocalDateTime(QDate date, QTime time, int extra_microseconds = 0);

    static LocalDateTime from_microseconds(qint64 microseconds);

    QDate date() const;
    QTime time() const; // millisecond resolution
    int microsecond() const; // 0..999999 within the second
    qint64 to_microseconds() const { return m_usecs; }

    LocalDateTime add_seconds(qint64 seconds) const;
    LocalDateTime add_microseconds(qint64 microseconds) const;

    // Formats with QDate/QTime format letters, e.g. "yyyy-MM-dd_HH.mm.ss".
    QString to_string(const QString &format) const;

    friend bool operator==(const LocalDateTime &a, const LocalDateTime &b)
    {
        return a.m_valid == b.m_valid && a.m_usecs == b.m_usecs;
    }
    friend std::strong_ordering operator<=>(const LocalDateTime &a, const LocalDateTime &b)
    {
        if (a.m_valid != b.m_valid)
            return a.m_valid ? std::strong_ordering::greater : std::strong_ordering::less;
        return a.m_usecs <=> b.m_usecs;
    }

private:
    qint64 m_usecs = 0;
    bool m_valid = false;
};
