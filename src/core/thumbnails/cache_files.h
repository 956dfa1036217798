#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The file operations of the shared thumbnail cache: private folders (0700) and files (0600), each
// file written whole under a temporary name and then renamed into place, never over another file.
namespace cache_files {

// Makes the folder and every missing folder above it, each 0700; false and the reason on failure.
bool make_private_folder(const QString &folder, QString *error);

// Puts `bytes` at `path` (its folder made when missing): written to a temporary file beside it,
// then renamed into place. A file already at `path` is removed first (the caller has found it
// stale); when another program puts one there in between, that one is kept and this counts as done.
bool write_private_file(const QString &path, const QByteArray &bytes, QString *error);

// Removes the entry at `path` when there is one; true when nothing is left there.
bool remove_entry(const QString &path, QString *error);

// A file's bytes, or nothing when it is missing, unreadable or bigger than `limit`.
std::optional<QByteArray> read_small_file(const QString &path, qint64 limit);

} // namespace cache_files
