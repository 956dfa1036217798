#pragma once

#include "metadata/metadata_facts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the native reader made of one still: the values ExifTool's main pass would give the program
// (always with a capture time, before any offset), or, when it cannot be sure of them, the reason
// ExifTool reads it.
struct NativeStillRead {
    std::optional<MetadataFacts> facts;
    QString deferral;
};

// Reads stills in-process with libexiv2, answering only where the result is known to equal
// ExifTool's: JPEG, TIFF (with DNG, NEF and CR2), PNG and HEIF (with AVIF) files whose capture
// times, camera (make, model, serial number), texts and size sit in places ExifTool reads the same
// way, every place of a column agreeing.
// Anything else (videos, other formats, read errors or warnings, a column whose places disagree,
// text that is not plain ASCII, a date ExifTool would print differently) is deferred to ExifTool.
namespace native_still_reader {

// True for the files the native reader tries at all (by extension; their contents decide later).
bool tries(const QString &path);

NativeStillRead read_file(const QString &path);
NativeStillRead read_bytes(const QByteArray &bytes);

// Reads the files on a small pool of threads; one result per file, in the given order. A stop
// leaves the files not yet read deferred. `before_read`, when given, is called with each file's
// index on the thread that reads it, right before it is read.
QList<NativeStillRead> read_files(const QStringList &paths, const std::function<bool()> &cancel = {},
    int threads = 0, const std::function<void(qsizetype)> &before_read = {});

// The cache's name for rows read natively: libexiv2's version and the columns filled.
QString reader_key();
// True for a name reader_key() gives, of this version or any other.
bool is_native_key(const QString &reader);

} // namespace native_still_reader
