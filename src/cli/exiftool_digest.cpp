#include "exiftool_digest.h"

#include <QRegularExpression>

namespace {

// How the worker renders ExifTool's error stream: the main pass (failed or with warnings) and each
// failed charset attempt of the fallback pass.
const QStringList kExifToolHeaders = {
    QStringLiteral("Error: Error detected during extracting metadata:"),
    QStringLiteral("Error: Error detected during extracting metadata."),
    QStringLiteral("exiftool 输出信息:"),
    QStringLiteral("Warning: 回退批处理：ExifTool 执行失败:"),
};

} // namespace

bool ExifToolDigest::take(const QString &log_line)
{
    for (const QString &header : kExifToolHeaders) {
        if (!log_line.startsWith(header))
            continue;
        const QString body = log_line.mid(header.size());
        if (body.trimmed().isEmpty()) {
            add_other_message(log_line.trimmed());
            return true;
        }
        for (const QString &line : body.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
            add_message_line(line.trimmed());
        return true;
    }
    return false;
}

void ExifToolDigest::add_message_line(const QString &line)
{
    // "    4 image files read", "    1 files could not be read": ExifTool's counts, not messages.
    if (line.isEmpty() || line.front().isDigit())
        return;
    const bool per_file = line.startsWith(QLatin1String("Error:")) || line.startsWith(QLatin1String("Warning:"));
    const qsizetype dash = line.indexOf(QLatin1String(" - "));
    if (per_file && dash > 0) {
        const QString file = line.mid(dash + 3).trimmed();
        if (!file.isEmpty()) {
            if (!m_files.contains(file)) {
                m_files.insert(file, line.left(dash));
                m_new_lines.append(QStringLiteral("ExifTool: %1 - %2").arg(line.left(dash), file));
            }
            return;
        }
    }
    add_other_message(QStringLiteral("ExifTool: %1").arg(line));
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
    if (m_files.size() == m_counted)
        return QString();
    m_counted = m_files.size();
    return QStringLiteral("ExifTool reported problems with %1 files (--verbose shows its messages in full).")
        .arg(m_counted);
}
