#pragma once

#include <QList>
#include <QString>

// A file (or folder) that a scan or a run leaves alone, and why. The window's file list, its preview
// export and the log show every reason the same way.
struct SkippedFile {
    QString path;
    QString reason;

    friend bool operator==(const SkippedFile &, const SkippedFile &) = default;
};
using SkippedFiles = QList<SkippedFile>;

inline constexpr char SKIP_REASON_MISSING_CAPTURE_TIME[] = "missing capture time";
inline constexpr char SKIP_REASON_INVALID_NAME[] = "name is not valid UTF-8";

// "Skipped {count}: {reason}", one line per reason in order of first appearance.
QStringList skipped_count_lines(const SkippedFiles &skipped);
