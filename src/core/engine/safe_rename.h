#pragma once

#include "cache/file_stamp.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

// Renames a file without ever replacing an existing one: a plain POSIX rename would silently
// destroy a file that appeared at the target after the caller looked. On success returns true;
// on failure returns false and puts the system's reason into *error (when given). A taken
// target fails with the system's "file exists" message.
bool safe_rename(const QString &src, const QString &dst, QString *error = nullptr);
// The same, and on success the file's stamp taken right after the rename (before anything else
// can touch it) into *after.
bool safe_rename(const QString &src, const QString &dst, QString *error, std::optional<FileStamp> *after);

// Which file a path names: its device and inode (zero where the system gives none).
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool known() const { return device != 0 || inode != 0; }
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// What is at a path, the path itself and never the target of a link.
enum class PathKind { Missing, File, Link, Folder, Other };
struct PathStatus {
    PathKind kind = PathKind::Missing;
    FileIdentity identity;
    bool exists() const { return kind != PathKind::Missing; }
    // A regular file or a symbolic link: the only things a rename step ever moves.
    bool movable() const { return kind == PathKind::File || kind == PathKind::Link; }
};
PathStatus path_status(const QString &path);

// Why no file in `folder` can be renamed (a read-only file system, a folder without write
// permission), or nothing when the folder takes renames.
std::optional<QString> folder_refuses_renames(const QString &folder);

// Tells whether a target that is there on disk is only the source itself under another case: a
// file system that ignores case (a FAT or exFAT card, an ext4 folder with casefold) finds the
// source's own directory entry under the target's name, so the name is no conflict; the rename
// then goes through a temporary name, as such a file system keeps the old case on a direct one.
// The same entry: the same device and inode with a single link, or, where a file system hands out
// inode numbers by name (FUSE), a folder that lists no entry spelled as the target. A folder found
// to ignore case is remembered.
class CaseAliases
{
public:
    bool is_alias(const QString &src, const QString &dst);

private:
    QSet<QString> m_case_blind_folders;
};

namespace engine {

// Test seam: called right before every rename of safe_rename (made == false) and right after
// one succeeded (made == true), after the stamp of the renamed file was taken. Crash tests kill
// their child process from here, cache tests edit the file; the program itself never sets it.
using SafeRenameObserver = void (*)(const QString &src, const QString &dst, bool made);
void set_safe_rename_observer(SafeRenameObserver observer);

} // namespace engine
