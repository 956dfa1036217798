/*
 * Renames files without replacing what is at the target, and answers what a path, a folder or a
 * differently cased name stands for on disk. Both safe_rename() forms end in rename_no_replace(),
 * which on Linux tries renameat2(), then a hard link, then Qt, moving on only when the error says
 * the file system lacks the feature. The observer is a process-wide atomic pointer that notify()
 * calls around the rename. CaseAliases keeps its findings per object, so one instance should serve
 * a series of checks.
 */
#include "engine/safe_rename.h"

#include "naming/rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
    // Loaded once into a local, so a concurrent set_safe_rename_observer(nullptr) cannot clear the
    // pointer between the test and the call.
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
    // Until this succeeds the file has both names. The errno is saved before the clean-up unlink()
    // below, which could overwrite it.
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
    // The kernel checks the target and renames in one step, so no file can appear in between. A
    // taken target gives EEXIST, which is not among the fallback errors below and ends the attempt
    // at once.
    if (::renameat2(AT_FDCWD, src_bytes.constData(), AT_FDCWD, dst_bytes.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int error_number = errno;
    // File systems without RENAME_NOREPLACE answer EINVAL (or ENOSYS on old kernels).
    if (error_number != EINVAL && error_number != ENOSYS)
        return fail(qt_error_string(error_number));
    if (link_then_unlink(src_bytes, dst_bytes, &error_number))
        return true;
    // error_number now holds the error of the link attempt, no longer that of renameat2(). EEXIST,
    // for instance, stops here, so a taken target does not reach the Qt fallback.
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
        // The stamp is taken before the second notify(), since an observer may edit the file. A
        // failed rename leaves *after as the caller had it.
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
    // lstat() describes a link itself, so a dangling link still counts as existing. An lstat()
    // failure of whatever kind leaves the kind Missing and the identity unknown.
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
    // Links are tested first because isFile() and isDir() follow them. The identity stays zero on
    // this branch, so known() is false.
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

std::optional<QString> folder_refuses_renames(const QString &folder)
{
#if defined(Q_OS_UNIX)
    // A rename changes the folder's entries, so the folder's write and search permissions count,
    // not the file's. AT_EACCESS checks the effective user, as the rename itself will be.
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return std::nullopt;
    const int error_number = errno;
    // Other errors, such as a missing folder, give no refusal here and are left for the rename to
    // report.
    if (error_number == EROFS || error_number == EACCES || error_number == EPERM)
        return qt_error_string(error_number);
#else
    Q_UNUSED(folder);
#endif
    return std::nullopt;
}

bool CaseAliases::is_alias(const QString &src, const QString &dst)
{
    const QString src_name = naming::base_name(src);
    const QString dst_name = naming::base_name(dst);
    const QString folder = naming::parent_path(src);
    // Only a change of case within one folder can be an alias: "/p/IMG.jpg" and "/p/img.jpg" go
    // on, while identical names or different folders end here.
    if (src_name == dst_name || naming::parent_path(dst) != folder
        || src_name.compare(dst_name, Qt::CaseInsensitive) != 0)
        return false;
#if defined(Q_OS_UNIX)
    struct stat source {
    };
    struct stat target {
    };
    if (::lstat(QFile::encodeName(src).constData(), &source) != 0
        || ::lstat(QFile::encodeName(dst).constData(), &target) != 0
        || (source.st_mode & S_IFMT) != (target.st_mode & S_IFMT) || source.st_dev != target.st_dev)
        return false;
    // One link: no other entry can name this file.
    if (source.st_ino == target.st_ino && source.st_nlink == 1)
        return true;
    if (m_case_blind_folders.contains(folder))
        return true;
    // The target's name found a file though no entry is spelled so: the folder ignores case, and
    // the only entry it can have found is the source's.
    QDir listing(folder);
    // Hidden and System bring in dot files, dangling links and special files; an entry left out of
    // the listing could be a real conflict that goes unseen.
    listing.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    listing.setSorting(QDir::Unsorted);
    const QStringList entries = listing.entryList();
    // With "a.jpg" renamed to "A.JPG", a listing that holds both has another entry, so the target
    // is a real conflict; a listing with only "a.jpg" makes it an alias.
    const bool other_entry = std::any_of(entries.cbegin(), entries.cend(), [&](const QString &entry) {
        return entry != src_name && entry.compare(dst_name, Qt::CaseInsensitive) == 0;
    });
    if (!entries.contains(src_name) || other_entry)
        return false;
    // Only a positive finding is kept; a folder that failed the test is listed again next time.
    m_case_blind_folders.insert(folder);
    return true;
#else
    Q_UNUSED(src_name);
    return false;
#endif
}

namespace engine {

void set_safe_rename_observer(SafeRenameObserver observer)
{
    g_observer.store(observer);
}

} // namespace engine
