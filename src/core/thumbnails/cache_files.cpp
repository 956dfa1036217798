/*
 * Makes folders, writes, removes and reads files for a cache that other programs may be changing
 * at the same time. A write makes the folder, fills a temporary file there, removes the old entry
 * and then renames without replacing, so a reader never meets a half-written file at the final
 * path. Failures come back as false with a text in the optional error string.
 */
#include "thumbnails/cache_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns false in every case, so callers can report and leave in one statement; a null error just
// drops the message.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Renames without replacing: RENAME_NOREPLACE, or a hard link and an unlink where the file system
// lacks it. EEXIST when the target is taken.
int rename_no_replace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS mean the flag or the call is not supported; any other error, EEXIST
    // included, is the real answer.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // link() also fails with EEXIST when the target exists, so the fallback keeps the no-replace
    // rule.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

namespace cache_files {

bool make_private_folder(const QString &folder, QString *error)
{
    // Cleaning drops a trailing slash; with "a/b/" the path() below would give "a/b" again instead
    // of the parent.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat info {
    };
    if (::stat(QFile::encodeName(clean).constData(), &info) == 0) {
        // stat() follows links, so a link to a folder is accepted. A folder that already exists
        // keeps its mode.
        if (S_ISDIR(info.st_mode))
            return true;
        return fail(error, QStringLiteral("%1 is not a folder").arg(clean));
    }
    const QString parent = QFileInfo(clean).path();
    // The recursion ends at the first existing folder, at the latest at the root, which is its own
    // parent.
    if (parent != clean && !make_private_folder(parent, error))
        return false;
    const QByteArray name = QFile::encodeName(clean);
    // EEXIST means the folder appeared since the stat() above. The umask can take bits from
    // mkdir's mode, so chmod sets 0700 exactly.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("%1: %2").arg(clean, qt_error_string(errno)));
    ::chmod(name.constData(), 0700);
    return true;
}

bool write_private_file(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(path);
    if (!make_private_folder(info.path(), error))
        return false;
    // QTemporaryFile makes its file 0600 with O_EXCL.
    QTemporaryFile temporary(
        info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return fail(error, QStringLiteral("%1: %2").arg(info.path(), temporary.errorString()));
    // Writes are buffered, so a full disk may show only at the flush.
    if (temporary.write(bytes) != bytes.size() || !temporary.flush()) {
        const QString why = temporary.errorString();
        return fail(error, QStringLiteral("%1: %2").arg(temporary.fileName(), why));
    }
    temporary.close();
    // Removed only once the new bytes are written, so a failed write leaves the old file in place.
    if (!remove_entry(path, error))
        return false;
    const int status = rename_no_replace(QFile::encodeName(temporary.fileName()), QFile::encodeName(path));
    if (status == EEXIST)
        return true; // another program wrote it in between: its file is as good
    if (status != 0)
        return fail(error, QStringLiteral("%1: %2").arg(path, qt_error_string(status)));
    // The temporary name is gone after the rename, so the destructor must not try to remove it. On
    // the earlier returns it still does, which cleans up.
    temporary.setAutoRemove(false);
    return true;
}

bool remove_entry(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // unlink() removes a link itself, not its target.
    if (::unlink(name.constData()) == 0 || errno == ENOENT)
        return true;
    return fail(error, QStringLiteral("%1: %2").arg(path, qt_error_string(errno)));
}

std::optional<QByteArray> read_small_file(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    // Asking for one byte more than the limit catches a file that grew after the size check: with
    // a limit of 100, getting 101 bytes means too big.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

} // namespace cache_files
