#pragma once

#include "cache/file_stamp.h"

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

namespace engine {

// Test seam: called right before every rename of safe_rename (made == false) and right after
// one succeeded (made == true), after the stamp of the renamed file was taken. Crash tests kill
// their child process from here, cache tests edit the file; the program itself never sets it.
using SafeRenameObserver = void (*)(const QString &src, const QString &dst, bool made);
void set_safe_rename_observer(SafeRenameObserver observer);

} // namespace engine
