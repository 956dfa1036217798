#include "cache/file_stamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <thread>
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

#ifdef Q_OS_UNIX
namespace {

#ifdef O_PATH
constexpr int kFolderOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Stamps paths[from, to) into `stamps`, holding the folder of the file before open.
void stamp_range(const QStringList &paths, qsizetype from, qsizetype to, OwnStamp *stamps)
{
    QByteArray folder;
    int folder_fd = -1;
    for (qsizetype i = from; i < to; ++i) {
        const QByteArray bytes = QFile::encodeName(paths.at(i));
        const qsizetype slash = bytes.lastIndexOf('/');
        OwnStamp &out = stamps[i];
        const bool in_folder = slash > 0 && slash + 1 < bytes.size();
        if (in_folder
            && (folder_fd < 0 || QByteArrayView(bytes.constData(), slash) != QByteArrayView(folder))) {
            if (folder_fd >= 0)
                ::close(folder_fd);
            folder = bytes.left(slash);
            folder_fd = ::open(folder.constData(), kFolderOpenFlags);
        }
        if (!in_folder || folder_fd < 0) {
            // A path without a folder to hold open goes the long way.
            out.stamp = file_stamp(paths.at(i), &out.own);
            continue;
        }
        const char *name = bytes.constData() + slash + 1;
        struct stat info {
        };
        if (::fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISLNK(info.st_mode))
            out.own = S_ISREG(info.st_mode);
        else if (::fstatat(folder_fd, name, &info, 0) != 0)
            continue;
        out.stamp = stamp_of(info, bytes);
    }
    if (folder_fd >= 0)
        ::close(folder_fd);
}

} // namespace
#endif

QList<OwnStamp> file_stamps(const QStringList &paths)
{
    QList<OwnStamp> stamps(paths.size());
#ifdef Q_OS_UNIX
    // Below this many files a second thread costs more than it saves.
    constexpr qsizetype kSplitFrom = 512;
    OwnStamp *out = stamps.data();
    if (paths.size() < kSplitFrom) {
        stamp_range(paths, 0, paths.size(), out);
        return stamps;
    }
    const qsizetype half = paths.size() / 2;
    std::thread second([&paths, half, out] { stamp_range(paths, half, paths.size(), out); });
    stamp_range(paths, 0, half, out);
    second.join();
#else
    for (qsizetype i = 0; i < paths.size(); ++i)
        stamps[i].stamp = file_stamp(paths.at(i), &stamps[i].own);
#endif
    return stamps;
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
