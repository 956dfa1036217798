#pragma once

#include "records/skipped_file.h"
#include "selection/media_formats.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// Lower-case extension of the last path component, or empty when it has none.
QString media_extension_of(const QString &path);
// A name starting with "." (or empty) is hidden: scans skip such files and folders.
bool is_hidden_name(const QString &name);

QStringList filter_files_by_format(const QStringList &paths, FormatFilter format_filter);

// The bytes as text, each byte that is not part of a valid UTF-8 sequence written as \xHH, so a name
// no path text can hold can still be shown and told apart.
QString escape_invalid_utf8(const QByteArray &bytes);

// The media files under a folder, as a rename collects them.
struct MediaFileScan {
    QStringList files;
    // Media files whose path is not valid UTF-8: no path text names them, so they are never read or
    // renamed; each is given with its bytes escaped.
    QStringList invalid_name_paths;
    // Folders that could not be read (no permission, ...): their contents are left out. Each is
    // (path, the system's reason); a path that is not valid UTF-8 is given escaped.
    QList<std::pair<QString, QString>> unreadable_folders;
    // Every folder read, with the names of its media and sidecar files when it holds a sidecar
    // (none otherwise): the sidecars of the files found need no second reading of their folders.
    QHash<QString, QStringList> sidecar_listings;
    bool cancelled = false;
};

// "folder cannot be read: <the system's reason>".
QString unreadable_folder_reason(const QString &system_reason);
// Every entry a scan left out, with its reason.
SkippedFiles skipped_entries(const MediaFileScan &scan);

// Walks `folder` top-down: hidden files and folders are skipped, links to folders are not entered,
// a file is taken when its lower-case extension is in `extensions`. Names are read as raw bytes, so
// a name that is not valid UTF-8 is reported instead of silently vanishing. A cancel ends the walk at
// once with what was found so far.
MediaFileScan scan_media_files(const QString &folder, const QSet<QString> &extensions,
                               const std::function<bool()> &cancel = {});

// Indented "📁 name" / "📄 name" lines of every folder holding matching files under `folder`, and
// the files a rename of that folder would leave alone. The walk is the one a rename makes
// (scan_media_files), so the list shows exactly the files a rename would take.
struct FolderListing {
    QStringList lines;
    SkippedFiles skipped;
    // The media files listed, and the sidecars a rename takes along with them.
    int media_count = 0;
    int sidecar_count = 0;
};
FolderListing list_folder_entries(const QString &folder, FormatFilter format_filter = FormatFilter::All,
    const std::function<bool()> &cancel = {});
// The lines alone.
QStringList build_folder_entries(const QString &folder, FormatFilter format_filter = FormatFilter::All,
    const std::function<bool()> &cancel = {});
