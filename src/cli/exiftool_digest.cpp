/*
 * Condenses ExifTool's output into lines not shown before. take() splits an event's output and
 * files each line as a problem with one file or as another message, queueing it only when new.
 * take_new_lines() hands the queue over and empties it, while take_count_line() reports the
 * running total of files.
 */
#include "exiftool_digest.h"

#include <QCoreApplication>
#include <QRegularExpression>

bool ExifToolDigest::take(const LogEvent &event)
{
    if (event.tool_output.trimmed().isEmpty())
        return false;
    for (const QString &line : event.tool_output.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        add_message_line(line.trimmed());
    return true;
}

void ExifToolDigest::add_message_line(const QString &line)
{
    // "    4 image files read", "    1 files could not be read": ExifTool's counts, not messages.
    if (line.isEmpty() || line.front().isDigit())
        return;
    // For "Error: Bad format - a/b.jpg" the dash is at 17, so the message is the first 17
    // characters and the file starts at 20. Later messages about the same file are dropped.
    const bool per_file = line.startsWith(QLatin1String("Error:")) || line.startsWith(QLatin1String("Warning:"));
    const qsizetype dash = line.indexOf(QLatin1String(" - "));
    if (per_file && dash > 0) {
        const QString file = line.mid(dash + 3).trimmed();
        if (!file.isEmpty()) {
            if (!m_files.contains(file)) {
                m_files.insert(file, line.left(dash));
                m_new_lines.append(fill_placeholders(
                    QCoreApplication::translate("Cli", "ExifTool: %1 - %2"), { line.left(dash), file }));
            }
            return;
        }
    }
    add_other_message(fill_placeholders(QCoreApplication::translate("Cli", "ExifTool: %1"), { line }));
}

void ExifToolDigest::add_other_message(const QString &line)
{
    if (!m_other_messages.contains(line)) {
        m_other_messages.append(line);
        m_new_lines.append(line);
    }
}

QStringList ExifToolDigest::take_new_lines()
{
    QStringList lines;
    lines.swap(m_new_lines);
    return lines;
}

QString ExifToolDigest::take_count_line()
{
    // Entries are never removed from m_files, so an unchanged size means no new file since the
    // last count.
    if (m_files.size() == m_counted)
        return QString();
    m_counted = m_files.size();
    return QCoreApplication::translate("Cli",
        "ExifTool reported problems with %n files (--verbose shows its messages in full).", nullptr,
        int(m_counted));
}
