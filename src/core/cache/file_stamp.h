#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// One state of a file on disk. Any difference means its contents may have changed; the
// status-change time also catches a tag edit that kept the size and the modification time.
struct FileStamp {
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = -1;
    qint64 mtime_ns = 0;
    qint64 ctime_ns = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The identity of a regular file now, or nothing when it cannot be read or has no trusted
// identity: on a file system that keeps no status-change time (FAT, exFAT: memory cards; FUSE
// file systems, whose drivers may not keep one) an edit in place can keep every other field, so
// such a file is never looked up in the cache nor stored.
// `own`, when given, is set when the path itself is the regular file (no link to one): the stamp's
// device and inode are then the path's own, as a rename sees them.
std::optional<FileStamp> file_stamp(const QString &path, bool *own = nullptr);

// `file_stamp` of many files at once, in their order: each folder is opened once and its files
// are stamped by name inside it, not by a walk of the whole path each; a long list on two threads.
struct OwnStamp {
    std::optional<FileStamp> stamp;
    bool own = false;
};
QList<OwnStamp> file_stamps(const QStringList &paths);

// The same, taken with fstatat (never following a link) right after the program renamed a file
// to `path`.
std::optional<FileStamp> stamp_after_rename(const QString &path);

// A rename the program made, with the file's stamp right before it and right after it. A cache
// entry follows the file only when the rename alone explains the change between the two.
struct StampedRename {
    QString from;
    QString to;
    std::optional<FileStamp> before;
    std::optional<FileStamp> after;
};

// Whether `after` is what renaming the file of `before` gives: the same in everything but the
// status-change time.
bool rename_explains(const FileStamp &before, const FileStamp &after);

namespace cache {

// What a file system's type (statfs f_type) tells of its status-change time: kept by the file
// systems known to keep it, not kept by FAT, exFAT and every FUSE file system (fuseblk, fuse.*:
// exfat-fuse, ntfs-3g, sshfs), unknown for the rest, which are probed.
enum class StatusChangeTime { Kept, NotKept, Unknown };
StatusChangeTime status_change_time_of_type(long type);

// Whether the status-change time of a file in `folder` moves when the file is written and its
// modification time set back, as an in-place edit that keeps the modification time does: a
// short-lived hidden file is made there to find out. Nothing when no file can be made there.
std::optional<bool> probe_status_change_time(const QByteArray &folder);

// Test seams: the file system type of a device and the probe of a folder, each asked once per
// device; the program itself never sets them. Null restores the real ones.
using FileSystemTypeProbe = long (*)(const QByteArray &path);
void set_file_system_type_probe(FileSystemTypeProbe probe);
using StatusChangeProbe = std::optional<bool> (*)(const QByteArray &folder);
void set_status_change_probe(StatusChangeProbe probe);

} // namespace cache
