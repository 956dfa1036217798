#pragma once

#include <QList>
#include <QString>

// One rename made on disk: the file that was at `from` is now at `to`. A run's renames, its undo's and
// its rollback's are lists of these in the order they were made; followers of renames (the shared
// thumbnail cache) replay them in that order.
struct PathMove {
    QString from;
    QString to;
    friend bool operator==(const PathMove &, const PathMove &) = default;
};
using PathMoves = QList<PathMove>;
