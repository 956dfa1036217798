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

// Reasons are kept in English (the CLI's JSON and exported lists carry them); skip_reason_text()
// shows them in the user's language.
inline constexpr char SKIP_REASON_MISSING_CAPTURE_TIME[] = QT_TRANSLATE_NOOP("Skip", "missing capture time");
inline constexpr char SKIP_REASON_INVALID_NAME[] = QT_TRANSLATE_NOOP("Skip", "name is not valid UTF-8");
inline constexpr char SKIP_REASON_PERMISSION_DENIED[] = QT_TRANSLATE_NOOP("Skip", "Permission denied");

// The reason in the user's language; a reason the catalogue does not know is shown as it stands.
QString skip_reason_text(const QString &reason);

// "Skipped {count}: {reason}", one line per reason in order of first appearance, in the user's
// language.
QStringList skipped_count_lines(const SkippedFiles &skipped);
