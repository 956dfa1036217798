/*
 * Decides whether a file found on disk is the one an undo step moved, weighing device and inode
 * against size and modification time. The file system's type settles whether an inode match counts
 * at all, so is_step_file asks for it first. Each type lookup passes through one process-wide
 * pointer, and replacing that changes later verdicts too.
 */
#include "engine/undo_step_file.h"

#include "engine/undo_log.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#elif defined(Q_OS_MACOS)
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace {

// Null selects the real lookup. Atomic, so it can be swapped while another thread reads it.
std::atomic<engine::FileSystemTypeSeam> g_type_seam { nullptr };

#if defined(Q_OS_LINUX)
QString type_of_magic(unsigned long magic)
{
    switch (magic) {
    case 0x4d44:
        return QStringLiteral("vfat"); // FAT12/16/32, vfat and msdos alike
    case 0x2011BAB0:
        return QStringLiteral("exfat");
    case 0x65735546:
        return QStringLiteral("fuse"); // fuse, fuseblk and every fuse.* program
    case 0x5346544e:
        return QStringLiteral("ntfs");
    case 0x7366746e:
        return QStringLiteral("ntfs3");
    case 0xEF53:
        return QStringLiteral("ext4");
    case 0x9123683E:
        return QStringLiteral("btrfs");
    case 0x58465342:
        return QStringLiteral("xfs");
    case 0x01021994:
        return QStringLiteral("tmpfs");
    case 0x794c7630:
        return QStringLiteral("overlay");
    default:
        // An unlisted number stays visible as hex text, such as "0x1234", which inodes_stable then
        // counts as stable.
        return QStringLiteral("0x%1").arg(magic, 0, 16);
    }
}
#endif

QString real_file_system_type(const QString &path)
{
#if defined(Q_OS_LINUX)
    struct statfs info {
    };
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return type_of_magic(static_cast<unsigned long>(info.f_type));
#elif defined(Q_OS_MACOS)
    struct statfs info {
    };
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QString::fromUtf8(info.f_fstypename);
#else
    Q_UNUSED(path)
    return QString();
#endif
}

} // namespace

std::optional<FileSizeTime> file_size_time(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
#if defined(Q_OS_UNIX)
    struct stat info {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
#if defined(Q_OS_MACOS)
    const auto &mtime = info.st_mtimespec;
#else
    const auto &mtime = info.st_mtim;
#endif
    // Seconds are widened to 64 bits before multiplying, so a narrower time_t cannot overflow: 2 s
    // and 5 ns give 2000000005.
    return FileSizeTime { qint64(info.st_size), qint64(mtime.tv_sec) * 1000000000 + qint64(mtime.tv_nsec) };
#else
    const QFileInfo info(path);
    // exists() follows a link, so one whose target is gone needs the second test to count as
    // present.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    return FileSizeTime { info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000 };
#endif
}

QString file_system_type(const QString &path)
{
    // Loaded once, so the null test and the call see the same pointer.
    const engine::FileSystemTypeSeam seam = g_type_seam.load();
    return seam ? seam(path) : real_file_system_type(path);
}

bool inodes_stable(const QString &file_system_type)
{
    const QString type = file_system_type.toLower();
    return !(type == QLatin1String("vfat") || type == QLatin1String("msdos") || type == QLatin1String("exfat")
        || type == QLatin1String("fat") || type == QLatin1String("fat32")
        || type.contains(QLatin1String("fuse")));
}

bool is_step_file(const UndoStep &step, const QString &path, const PathStatus &found)
{
    if (!step.identity && !step.size_time)
        return true; // a log of the first versions: the name is all it has
    const bool stable = inodes_stable(file_system_type(path));
    const bool same_identity = step.identity && found.identity.known() && found.identity == *step.identity;
    if (stable && same_identity)
        return true;
    // Also reached when a stable inode differs: inode 41 recorded and 77 found still passes if
    // size and time both match exactly. An absent file fails.
    if (step.size_time) {
        const std::optional<FileSizeTime> now = file_size_time(path);
        return now && *now == *step.size_time;
    }
    // Without a dependable identity nothing can contradict the name, so it is accepted.
    if (!stable || !found.identity.known())
        return true;
    // A stable match has already returned, so this yields false.
    return same_identity;
}

namespace engine {

void set_file_system_type_seam(FileSystemTypeSeam seam)
{
    g_type_seam.store(seam);
}

} // namespace engine
