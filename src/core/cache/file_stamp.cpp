/*
 * Builds file identities from device, inode, size, modification time and status change time, so
 * that a later stamp can be compared with an earlier one. On Unix a stamp is given only for a
 * regular file on a device whose status change time can be relied on. That is decided once per
 * device, on Linux from the file system type or, when the type is unknown, by changing a temporary
 * file and watching its times. file_stamp() handles one path, file_stamps() a list on up to two
 * threads, and rename_explains() compares the stamps around a rename.
 */
#include "cache/file_stamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace {

// Guards both probe pointers and the per-device answers. It is not recursive and is held while a
// probe runs, so a probe must not call the setters or ask for a stamp.
QMutex g_mutex;
cache::FileSystemTypeProbe g_probe = nullptr;
cache::StatusChangeProbe g_change_probe = nullptr;
QHash<quint64, bool> g_device_keeps_ctime; // device -> whether its file system keeps ctime

#ifdef Q_OS_UNIX
// Gives 0 when the call fails or the platform is not Linux. Zero is not in the type table, so on
// Linux it leads to the probe with a temporary file.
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

// "a.jpg" gives ".", "/a.jpg" gives "/" and "/p/a.jpg" gives "/p".
QByteArray folder_of(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Asked once per device: the answer of the first file seen on it holds for the whole device.
bool device_keeps_status_change_time(dev_t device, const QByteArray &path)
{
    // Held until the answer is stored, so two threads meeting a new device do not both probe it.
    const QMutexLocker lock(&g_mutex);
    const auto found = g_device_keeps_ctime.constFind(quint64(device));
    if (found != g_device_keeps_ctime.constEnd())
        return *found;
    // On Unix systems other than Linux this value stands without a probe.
    bool keeps = true;
#ifdef Q_OS_LINUX
    switch (cache::status_change_time_of_type(g_probe ? g_probe(path) : statfs_type(path))) {
    case cache::StatusChangeTime::Kept:
        break;
    case cache::StatusChangeTime::NotKept:
        keeps = false;
        break;
    case cache::StatusChangeTime::Unknown: {
        // A file system that cannot be probed (a read-only one) gives no trusted identity either.
        const QByteArray folder = folder_of(path);
        keeps = (g_change_probe ? g_change_probe(folder) : cache::probe_status_change_time(folder))
                    .value_or(false);
        break;
    }
    }
#else
    Q_UNUSED(path);
#endif
    g_device_keeps_ctime.insert(quint64(device), keeps);
    return keeps;
}

std::optional<FileStamp> stamp_of(const struct stat &info, const QByteArray &path)
{
    // Without a dependable status change time there is no stamp at all, rather than one with a
    // field that proves nothing.
    if (!S_ISREG(info.st_mode) || !device_keeps_status_change_time(info.st_dev, path))
        return std::nullopt;
    // Seconds and nanoseconds join in one 64-bit number: 2 s and 5 ns become 2000000005.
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

// Follows a symbolic link and stamps its target, but `own` becomes true only when the path itself
// is a regular file. `own` can be true without a stamp, namely on a device that does not keep the
// status change time. Outside Unix it stays false.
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
    // These times come in milliseconds and are only scaled to nanoseconds, so the last six digits
    // are zero.
    identity.mtime_ns = info.lastModified().toMSecsSinceEpoch() * 1000000;
    identity.ctime_ns = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
    return identity;
#endif
}

#ifdef Q_OS_UNIX
namespace {

#ifdef O_PATH
// O_PATH needs no read permission on the folder, and such a descriptor is enough as the base of
// fstatat().
constexpr int kFolderOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Stamps paths[from, to) into `stamps`, holding the folder of the file before open.
void stamp_range(const QStringList &paths, qsizetype from, qsizetype to, OwnStamp *stamps)
{
    // The open folder is reused while consecutive paths share it, so a list grouped by folder
    // opens each one once and looks up only file names below it.
    QByteArray folder;
    int folder_fd = -1;
    for (qsizetype i = from; i < to; ++i) {
        const QByteArray bytes = QFile::encodeName(paths.at(i));
        const qsizetype slash = bytes.lastIndexOf('/');
        OwnStamp &out = stamps[i];
        // Leaves out "a.jpg", "/a.jpg" and "dir/", which have no folder part or no file name to
        // look up.
        const bool in_folder = slash > 0 && slash + 1 < bytes.size();
        if (in_folder
            && (folder_fd < 0 || QByteArrayView(bytes.constData(), slash) != QByteArrayView(folder))) {
            if (folder_fd >= 0)
                ::close(folder_fd);
            folder = bytes.left(slash);
            // After a failed open the descriptor is negative, so this path takes the long way and
            // the next one tries the open again, even in the same folder.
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
        // A file that cannot be read keeps its default entry, so the results stay aligned with the
        // paths.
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
    // data() is taken once, before the second thread starts, so that any detaching of the list is
    // over. The threads then write to separate ranges and need no lock.
    OwnStamp *out = stamps.data();
    if (paths.size() < kSplitFrom) {
        stamp_range(paths, 0, paths.size(), out);
        return stamps;
    }
    // With 513 paths this thread takes 0 to 255 and the second one 256 to 512.
    const qsizetype half = paths.size() / 2;
    std::thread second([&paths, half, out] { stamp_range(paths, half, paths.size(), out); });
    stamp_range(paths, 0, half, out);
    // The second thread uses `paths` by reference and writes into `stamps`, so it must end before
    // the return.
    second.join();
#else
    for (qsizetype i = 0; i < paths.size(); ++i)
        stamps[i].stamp = file_stamp(paths.at(i), &stamps[i].own);
#endif
    return stamps;
}

// On Unix a symbolic link is not followed here and gets no stamp, because it is not a regular file
// itself.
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

// A rename may move the status change time, so that field is taken from `after` and the rest must
// match. A change time going from 100 to 250 is accepted; a different size or modification time is
// not.
bool rename_explains(const FileStamp &before, const FileStamp &after)
{
    FileStamp expected = before;
    expected.ctime_ns = after.ctime_ns;
    return expected == after;
}

namespace cache {

StatusChangeTime status_change_time_of_type(long type)
{
    // The cast drops the sign extension a signed type field can bring: 0xFFFFFFFFFF534D42 becomes
    // 0xFF534D42 and matches its case.
    switch (quint32(type)) {
    case 0xEF53: // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
    case 0x2FC12FC1: // zfs
    case 0xF2F52010: // f2fs
    case 0xCA451A4E: // bcachefs
    case 0x3153464A: // jfs
    case 0x52654973: // reiserfs
    case 0x794C7630: // overlayfs
    case 0x6969: // nfs
    case 0xFF534D42: // cifs
    case 0xFE534D42: // smb2
        return StatusChangeTime::Kept;
    case 0x4D44: // FAT (vfat, msdos)
    case 0x2011BAB0: // exFAT
    case 0x65735546: // every FUSE file system (fuseblk, fuse.*)
        return StatusChangeTime::NotKept;
    default:
        return StatusChangeTime::Unknown;
    }
}

// Empty means the folder allowed no test, for instance because no file could be created; true or
// false is an observed result.
std::optional<bool> probe_status_change_time(const QByteArray &folder)
{
#ifdef Q_OS_UNIX
    static std::atomic<int> serial { 0 };
    // Process id and serial number keep names apart between processes and threads, and O_EXCL
    // refuses a file that already exists.
    const QByteArray name = folder + "/.vellamorine-probe-" + QByteArray::number(qint64(::getpid())) + '-'
        + QByteArray::number(serial.fetch_add(1));
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    // Closes and deletes the temporary file on every return below.
    const auto remove = qScopeGuard([&] {
        ::close(fd);
        ::unlink(name.constData());
    });
    struct stat made {
    };
    if (::fstat(fd, &made) != 0)
        return std::nullopt;
    // A file system that keeps the time stamps the change now; FAT and the like show the
    // modification time set (or a time that never moves). A clock too coarse to tell the change
    // from the file's birth is given a moment more.
    for (const int wait_ms : { 0, 15, 60 }) {
        if (wait_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        // The wait is also added as seconds, so each round sets a different modification time and
        // is a real change to the file.
        const struct timespec old[2] = { { 946684800 + wait_ms, 0 }, { 946684800 + wait_ms, 0 } };
        struct stat after {
        };
        // The write comes before futimens(), since a write sets the modification time itself and
        // would undo the old one.
        if (::write(fd, "x", 1) != 1 || ::futimens(fd, old) != 0 || ::fstat(fd, &after) != 0)
            return std::nullopt;
#ifdef Q_OS_DARWIN
        const struct timespec changed = after.st_ctimespec;
        const struct timespec modified = after.st_mtimespec;
        const struct timespec born = made.st_ctimespec;
#else
        const struct timespec changed = after.st_ctim;
        const struct timespec modified = after.st_mtim;
        const struct timespec born = made.st_ctim;
#endif
        // Equal times mean the status change time merely repeats the old modification time just
        // set.
        if (changed.tv_sec == modified.tv_sec && changed.tv_nsec == modified.tv_nsec)
            return false;
        if (changed.tv_sec != born.tv_sec || changed.tv_nsec != born.tv_nsec)
            return true;
    }
    // The status change time did not move from its first value in three rounds, with 75 ms of
    // waiting in all.
    return false;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

void set_file_system_type_probe(FileSystemTypeProbe probe)
{
    // The stored answers came from the former probe and would hide the new one for devices already
    // seen, so they are cleared under the same lock.
    const QMutexLocker lock(&g_mutex);
    g_probe = probe;
    g_device_keeps_ctime.clear();
}

void set_status_change_probe(StatusChangeProbe probe)
{
    const QMutexLocker lock(&g_mutex);
    g_change_probe = probe;
    g_device_keeps_ctime.clear();
}

} // namespace cache
