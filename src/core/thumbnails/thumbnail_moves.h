#pragma once

#include "records/path_move.h"
#include "thumbnails/thumbnail_cache.h"

#include <QString>

// What following a list of renames did to the shared cache.
struct ThumbnailMoveReport {
    int moved = 0; // thumbnails (of every size, and failure entries) now under their file's new name
    int failed = 0; // thumbnails that stayed under the old name, or stale ones that could not be removed
    QString first_error; // the first failure's reason (English, with the path), for a single log line
    bool ok() const { return failed == 0; }
};

// Follows renames made on disk, in their order: each file's thumbnails (every size) and this
// program's failure entry move to the new URI's name with Thumb::URI rewritten (a rename keeps the
// modification time, so they stay valid). Whatever the cache held under a new name described a file
// that is no longer there (a rename never replaces a file) and is removed first. A thumbnail that
// cannot be moved is left for the next reader to make again; nothing throws or stops.
ThumbnailMoveReport move_thumbnails(const PathMoves &moves, const ThumbnailCache &cache = ThumbnailCache());
// The same for the cache below `cache_root`, without making a picture reader: a program with no
// pictures of its own (the command-line tool) links no picture code for it.
ThumbnailMoveReport move_thumbnails(const PathMoves &moves, const QString &cache_root);
