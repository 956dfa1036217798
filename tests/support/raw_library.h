#pragma once

#include <QString>
#include <QStringList>

// Folder "Import" under `root`, made of copies of real camera files: the raw + JPEG shot DSC_0042
// with its .xmp, a raw file alone, a shot whose names differ in case, a raw + HEIC + Live Photo
// video shot with an .aae (which follows the raw file, as every shared stem sidecar does), and a raw
// file with a name-form .xmp. Returns the folder,
// or empty when a camera file is missing.
QString make_raw_library(const QString &root);

// Its preview, row by row: "original -> new", " (sidecar)" after a sidecar's row.
const QStringList &raw_library_rows();
