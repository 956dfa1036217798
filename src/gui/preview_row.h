#pragma once

// The preview records come from the rename worker. While that worker is not part of the tree yet,
// the window carries stand-ins of the same shape, so it builds either way.
#if __has_include("rename_worker.h")
#include "rename_worker.h"
#else
#include <QList>
#include <QString>

struct PreviewRow {
    QString original;
    QString new_name;
};
using PreviewRows = QList<PreviewRow>;

struct PreviewPlanCache { };
#endif
