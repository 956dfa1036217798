#pragma once

#include "engine/safe_rename.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct UndoStep;

// A file's size and modification time, as a step records them: the same file tells itself by them
// where its device number or inode changed (a disk attached again, a memory card mounted again).
struct FileSizeTime {
    qint64 size = -1;
    qint64 mtime_ns = 0;
    friend bool operator==(const FileSizeTime &, const FileSizeTime &) = default;
};

// The path's own size and modification time (a link's, never its target's); nothing when absent.
std::optional<FileSizeTime> file_size_time(const QString &path);

// The type of the file system a path lies on ("ext4", "vfat", "exfat", "fuse", ...); empty when
// it cannot be told.
QString file_system_type(const QString &path);

// Whether a file system of this type keeps a file's inode number from one mount to the next. FAT
// and exFAT hand numbers out afresh at each mount, and a FUSE file system (exfat-fuse, ntfs-3g:
// "fuse", "fuseblk", "fuse.*") gives what its program chooses. An unknown type counts as stable.
bool inodes_stable(const QString &file_system_type);

// Whether the file found at `path` (as `found` describes it) is the file the step moved. Where the
// inode numbers are stable and the device and inode are the step's, it is. Otherwise a step that
// recorded the file's size and modification time decides by them. A step of an older log without
// them decides by its device and inode where these are stable, and by the name alone where they
// are not.
bool is_step_file(const UndoStep &step, const QString &path, const PathStatus &found);

namespace engine {

// Test seam: the file system type of a path; the program itself never sets it. Null restores the
// real one.
using FileSystemTypeSeam = QString (*)(const QString &path);
void set_file_system_type_seam(FileSystemTypeSeam seam);

} // namespace engine
