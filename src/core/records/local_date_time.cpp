/*
 * Keeps a moment without a zone as one signed count of microseconds and works out the date, the
 * time of day and the microsecond from it on request. These getters use floored division, so a
 * moment before 1970 still falls in the right day with a remainder that is not negative. An
 * invalid value yields null results and stays invalid through the arithmetic.
 */
#include "records/local_date_time.h"

#include <QDateTime>

namespace {
constexpr qint64 kUsecsPerDay = 86400LL * 1000000LL;
constexpr qint64 kUnixEpochJulianDay = 2440588;

qint64 floor_div(qint64 a, qint64 b)
{
    qint64 q = a / b;
    // C++ division rounds toward zero: -1 / 86400000000 is 0. The step down makes it -1, the day
    // before the epoch.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

LocalDateTime::LocalDateTime(QDate date, QTime time, int extra_microseconds)
{
    if (!date.isValid() || !time.isValid())
        return;
    m_usecs = (date.toJulianDay() - kUnixEpochJulianDay) * kUsecsPerDay
        + qint64(time.msecsSinceStartOfDay()) * 1000 + extra_microseconds;
    m_valid = true;
}

LocalDateTime LocalDateTime::from_microseconds(qint64 microseconds)
{
    LocalDateTime value;
    value.m_usecs = microseconds;
    value.m_valid = true;
    return value;
}

QDate LocalDateTime::date() const
{
    if (!m_valid)
        return {};
    return QDate::fromJulianDay(floor_div(m_usecs, kUsecsPerDay) + kUnixEpochJulianDay);
}

QTime LocalDateTime::time() const
{
    if (!m_valid)
        return {};
    // For m_usecs = -1 the day is -1 and the rest is 86399999999, which gives 23:59:59.999.
    const qint64 in_day = m_usecs - floor_div(m_usecs, kUsecsPerDay) * kUsecsPerDay;
    return QTime::fromMSecsSinceStartOfDay(int(in_day / 1000));
}

int LocalDateTime::microsecond() const
{
    if (!m_valid)
        return 0;
    return int(m_usecs - floor_div(m_usecs, 1000000) * 1000000);
}

LocalDateTime LocalDateTime::add_seconds(qint64 seconds) const
{
    return add_microseconds(seconds * 1000000);
}

LocalDateTime LocalDateTime::add_microseconds(qint64 microseconds) const
{
    if (!m_valid)
        return {};
    return from_microseconds(m_usecs + microseconds);
}

QString LocalDateTime::to_string(const QString &format) const
{
    if (!m_valid)
        return {};
    // A QDateTime in UTC formats the same wall-clock fields without any zone arithmetic.
    return QDateTime(date(), time(), Qt::UTC).toString(format);
}
