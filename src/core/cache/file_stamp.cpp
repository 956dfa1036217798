#include "cache/file_stamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace {

QMutex g_mutex;
cache::FileSystemTypeProbe g_probe = nullptr;
QHash<quint64, bool> g_device_keeps_ctime; // device -> whether its file system keeps ctime

#ifdef Q_OS_UNIX
long statfs_type(const QByteArray &path)
{
#ifdef Q_OS_LINUX
    struct statfs info {
    };
    if (::statfs(path.constData(), &info) == 0)
        return long(info.f_type);
#else
    Q_UNUSED(path);
#endif
    return 0;
}

// FAT (vfat, msdos) and exFAT keep no status-change time.
bool keeps_status_change_time(long type)
{
    constexpr long kMsdos = 0x4d44;
    constexpr long kExfat = 0x2011BAB0;
    return type != kMsdos && type != kExfat;
}

// Asked once per device: the answer of the first file seen on it holds for the whole device.
bool device_keeps_status_change_time(dev_t device, const QByteArray &path)
{
    const QMutexLocker lock(&g_mutex);
    const auto found = g_device_keeps_ctime.constFind(quint64(device));
    if (found != g_device_keeps_ctime.constEnd())
        return *found;
    const bool keeps = keeps_status_change_time(g_probe ? g_probe(path) : statfs_type(path));
    g_device_keeps_ctime.insert(quint64(device), keeps);
    return keeps;
}

std::optional<FileStamp> stamp_of(const struct stat &info, const QByteArray &path)
{
    if (!S_ISREG(info.st_mode) || !device_keeps_status_change_time(info.st_dev, path))
        return std::nullopt;
    const auto ns
        = [](const struct timespec &time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; };
    FileStamp identity;
    identity.device = qint64(info.st_dev);
    identity.inode = qint64(info.st_ino);
    identity.size = qint64(info.st_size);
#ifdef Q_OS_DARWIN
    identity.mtime_ns = ns(info.st_mtimespec);
    identity.ctime_ns = ns(info.st_ctimespec);
#else
    identity.mtime_ns = ns(info.st_mtim);
    identity.ctime_ns = ns(info.st_ctim);
#endif
    return identity;
}
#endif

} // namespace

std::optional<FileStamp> file_stamp(const QString &path, bool *own)
{
    if (own)
        *own = false;
#ifdef Q_OS_UNIX
    const QByteArray bytes = QFile::encodeName(path);
    struct stat info {
    };
    // The path itself first: for a regular file (nearly every one) that is the only call.
    if (::lstat(bytes.constData(), &info) != 0)
        return std::nullopt;
    if (S_ISLNK(info.st_mode)) {
        if (::stat(bytes.constData(), &info) != 0)
            return std::nullopt;
    } else if (own) {
        *own = S_ISREG(info.st_mode);
    }
    return stamp_of(info, bytes);
#else
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    FileStamp identity;
    identity.size = info.size();
    identity.mtime_ns = info.lastModified().toMSecsSinceEpoch() * 1000000;
    identity.ctime_ns = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
    return identity;
#endif
}

std::optional<FileStamp> stamp_after_rename(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray bytes = QFile::encodeName(path);
    struct stat info {
    };
    if (::fstatat(AT_FDCWD, bytes.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return stamp_of(info, bytes);
#else
    return file_stamp(path);
#endif
}

bool rename_explains(const FileStamp &before, const FileStamp &after)
{
    FileStamp expected = before;
    expected.ctime_ns = after.ctime_ns;
    return expected == after;
}

namespace cache {

void set_file_system_type_probe(FileSystemTypeProbe probe)
{
    const QMutexLocker lock(&g_mutex);
    g_probe = probe;
    g_device_keeps_ctime.clear();
}

} // namespace cache
