#pragma once

#include "metadata/csv_reader.h"

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

// Pieces the main pass and the fallback pass of the ExifTool client share.
namespace exiftool_detail {

// Writes `paths` to a new, closed argument file in the temporary folder; nothing (and the reason in
// `error`) when it cannot be written. Removing the object deletes the file.
std::unique_ptr<QTemporaryFile> write_argument_file(const QStringList &paths, QString *error);

// Deletes an argument file after its run; a failure to delete is ignored.
void remove_argument_file(std::unique_ptr<QTemporaryFile> &file);

// The path of a CSV row, from "SourceFile" or, when the output began with a byte-order mark, from
// the header name that carries it.
QString row_source_file(const CsvRow &row);

} // namespace exiftool_detail
