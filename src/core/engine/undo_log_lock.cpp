#include "engine/undo_log_lock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <QThread>

#include <cerrno>
#include <utility>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/sysmacros.h>
#endif

namespace {

// The pid the log's run record names: the process of the run itself.
qint64 run_pid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = file.readLine(1 << 16);
    const QJsonObject record = QJsonDocument::fromJson(line).object();
    if (record.value(QStringLiteral("type")).toString() != QLatin1String("run"))
        return 0;
    return record.value(QStringLiteral("pid")).toInteger(0);
}

#if defined(Q_OS_LINUX)
// The process that holds a lock on the file, as the system lists its locks ("1: FLOCK  ADVISORY
// WRITE 4711 08:01:131 0 EOF"; waiting requests carry "->").
qint64 lock_owner(int handle)
{
    struct stat info {
    };
    if (::fstat(handle, &info) != 0)
        return 0;
    const QByteArray file_key = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(quint64(info.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    // Read to its end: a file of /proc has no size to go by.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(4).isEmpty())
            continue;
        if (fields.at(5) == file_key)
            return fields.at(4).toLongLong();
    }
    return 0;
}
#else
qint64 lock_owner(int)
{
    return 0;
}
#endif

UndoLogHolder holder_of(const QString &path, int handle)
{
    const qint64 run = run_pid(path);
    const qint64 owner = lock_owner(handle);
    if (owner == 0)
        return { run, false };
    return { owner, run != 0 && owner != run };
}

} // namespace

UndoLogLock::~UndoLogLock()
{
    release();
}

UndoLogLock::UndoLogLock(UndoLogLock &&other) noexcept
    : m_handle(std::exchange(other.m_handle, -1))
{
}

UndoLogLock &UndoLogLock::operator=(UndoLogLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

void UndoLogLock::release()
{
#if defined(Q_OS_UNIX)
    if (m_handle >= 0)
        ::close(m_handle); // closing the last handle of the open file releases its lock
#endif
    m_handle = -1;
}

bool UndoLogLock::try_take(const QString &path, UndoLogHolder *holder)
{
    release();
#if defined(Q_OS_UNIX)
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return true; // nothing to lock: whoever cannot open it cannot write it either
    // A reader that looks whether the log is held holds it for a moment: a few tries over a tenth of
    // a second tell that from a writer, who holds it for as long as it runs.
    bool busy = false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0) {
            m_handle = handle;
            return true;
        }
        busy = errno == EWOULDBLOCK;
        if (!busy)
            break;
        QThread::msleep(5);
    }
    if (busy && holder)
        *holder = holder_of(path, handle);
    ::close(handle);
    return !busy;
#else
    Q_UNUSED(path)
    Q_UNUSED(holder)
    return true;
#endif
}

bool lock_undo_log_handle(int handle)
{
#if defined(Q_OS_UNIX)
    int result = -1;
    do {
        result = ::flock(handle, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result == 0;
#else
    Q_UNUSED(handle)
    return false;
#endif
}

std::optional<UndoLogHolder> undo_log_holder(const QString &path)
{
#if defined(Q_OS_UNIX)
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return std::nullopt;
    std::optional<UndoLogHolder> holder;
    // A shared lock is enough to learn that no writer holds it, and never keeps a writer out for long.
    if (::flock(handle, LOCK_SH | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            holder = holder_of(path, handle);
    }
    ::close(handle);
    return holder;
#else
    Q_UNUSED(path)
    return std::nullopt;
#endif
}

LogEvent undo_log_busy_event(const UndoLogHolder &holder)
{
    if (holder.is_undo)
        return { LogKind::Error,
            QT_TRANSLATE_NOOP("Log", "An undo of this run is going on (pid %1): wait until it has ended"),
            { QString::number(holder.pid) } };
    if (holder.pid > 0)
        return { LogKind::Error,
            QT_TRANSLATE_NOOP("Log", "This run is still going on (pid %1): stop it first"),
            { QString::number(holder.pid) } };
    return { LogKind::Error, QT_TRANSLATE_NOOP("Log", "This run is still going on: stop it first") };
}
