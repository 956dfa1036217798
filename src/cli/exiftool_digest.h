#pragma once

#include "records/log_event.h"

#include <QHash>
#include <QString>
#include <QStringList>

// ExifTool's own messages reach the log once per batch of the main pass and once more for every
// charset attempt of the fallback pass. Without --verbose the terminal gets one line per file
// instead, the first time that file is named, and a count at the end of a run.
class ExifToolDigest
{
public:
    // True when the event carries ExifTool's own messages; its new lines are then in take_new_lines().
    bool take(const LogEvent &event);
    // Lines not handed out yet: "ExifTool: <message> - <file>" once per file, other messages once.
    QStringList take_new_lines();
    // Files ExifTool complained about so far.
    qsizetype file_count() const { return m_files.size(); }
    // "ExifTool could not read N files ..." when a file was named since the last call, else empty.
    QString take_count_line();

private:
    void add_message_line(const QString &line);
    void add_other_message(const QString &line);

    QHash<QString, QString> m_files; // file -> its first message
    QStringList m_other_messages;
    QStringList m_new_lines;
    qsizetype m_counted = 0;
};
