#include "engine/safe_rename.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::atomic<engine::SafeRenameObserver> g_observer{nullptr};

void notify(const QString &src, const QString &dst, bool made)
{
    if (const engine::SafeRenameObserver observer = g_observer.load())
        observer(src, dst, made);
}

#if defined(Q_OS_LINUX)
// Hard-link the file under its new name (link() refuses a taken name), then drop the old name.
bool link_then_unlink(const QByteArray &src, const QByteArray &dst, int *error_number)
{
    if (::link(src.constData(), dst.constData()) != 0) {
        *error_number = errno;
        return false;
    }
    if (::unlink(src.constData()) != 0) {
        *error_number = errno;
        ::unlink(dst.constData()); // leave the file under its old name only
        return false;
    }
    return true;
}
#endif

bool rename_no_replace(const QString &src, const QString &dst, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (src.isEmpty() || dst.isEmpty())
        return fail(QStringLiteral("No such file or directory"));

#if defined(Q_OS_LINUX)
    const QByteArray src_bytes = QFile::encodeName(src);
    const QByteArray dst_bytes = QFile::encodeName(dst);
    if (::renameat2(AT_FDCWD, src_bytes.constData(), AT_FDCWD, dst_bytes.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int error_number = errno;
    // File systems without RENAME_NOREPLACE answer EINVAL (or ENOSYS on old kernels).
    if (error_number != EINVAL && error_number != ENOSYS)
        return fail(qt_error_string(error_number));
    if (link_then_unlink(src_bytes, dst_bytes, &error_number))
        return true;
    if (error_number != EPERM && error_number != EOPNOTSUPP && error_number != EXDEV)
        return fail(qt_error_string(error_number));
    // No hard links either (FAT and the like): Qt's rename refuses a taken target as well.
#endif
    QFile file(src);
    if (file.rename(dst))
        return true;
    return fail(file.errorString());
}

} // namespace

bool safe_rename(const QString &src, const QString &dst, QString *error)
{
    return safe_rename(src, dst, error, nullptr);
}

bool safe_rename(const QString &src, const QString &dst, QString *error, std::optional<FileStamp> *after)
{
    notify(src, dst, false);
    const bool made = rename_no_replace(src, dst, error);
    if (made) {
        if (after)
            *after = stamp_after_rename(dst);
        notify(src, dst, true);
    }
    return made;
}

PathStatus path_status(const QString &path)
{
    PathStatus status;
    if (path.isEmpty())
        return status;
#if defined(Q_OS_UNIX)
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return status;
    if (S_ISREG(info.st_mode))
        status.kind = PathKind::File;
    else if (S_ISLNK(info.st_mode))
        status.kind = PathKind::Link;
    else if (S_ISDIR(info.st_mode))
        status.kind = PathKind::Folder;
    else
        status.kind = PathKind::Other;
    status.identity = {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
#else
    const QFileInfo info(path);
    if (info.isSymLink())
        status.kind = PathKind::Link;
    else if (info.isFile())
        status.kind = PathKind::File;
    else if (info.isDir())
        status.kind = PathKind::Folder;
    else if (info.exists())
        status.kind = PathKind::Other;
#endif
    return status;
}

namespace engine {

void set_safe_rename_observer(SafeRenameObserver observer)
{
    g_observer.store(observer);
}

} // namespace engine
