#include "dialogs/preview_export.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

QString csv_field(const QString &value)
{
    static const QString needs_quotes = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (const QChar c : value)
        quote = quote || needs_quotes.contains(c);
    if (!quote)
        return value;
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

} // namespace

QString preview_shown_new_name(const PreviewRow &row)
{
    return row.new_name == row.original ? QString::fromUtf8(PREVIEW_UNCHANGED_TEXT) : row.new_name;
}

PreviewExportTarget preview_export_target(const QString &chosen_path, const QString &selected_filter)
{
    PreviewExportTarget target;
    target.path = chosen_path;
    const QString suffix = QFileInfo(chosen_path).suffix().toLower();
    if (suffix != QStringLiteral("csv") && suffix != QStringLiteral("txt")) {
        const bool text = selected_filter.contains(QStringLiteral("txt"), Qt::CaseInsensitive);
        target.path += text ? QStringLiteral(".txt") : QStringLiteral(".csv");
    }
    target.format = QFileInfo(target.path).suffix().toLower() == QStringLiteral("csv") ? PreviewExportFormat::Csv
                                                                                       : PreviewExportFormat::Text;
    return target;
}

QString preview_skipped_text(const SkippedFile &file)
{
    if (file.reason == QLatin1String(SKIP_REASON_MISSING_CAPTURE_TIME))
        return QString::fromUtf8(PREVIEW_SKIPPED_TEXT);
    return QStringLiteral("Skipped: ") + file.reason;
}

QByteArray preview_export_bytes(
    const PreviewRows &rows, const SkippedFiles &skipped, PreviewExportFormat format, OsPlatform platform)
{
    QList<std::pair<QString, QString>> lines;
    lines.reserve(rows.size() + skipped.size() + 1);
    lines.append({QStringLiteral("Original name"), QStringLiteral("New name")});
    for (const PreviewRow &row : rows)
        lines.append({row.original, preview_shown_new_name(row)});
    for (const SkippedFile &file : skipped)
        lines.append({file.path, preview_skipped_text(file)});

    QString text;
    if (format == PreviewExportFormat::Csv) {
        for (const auto &[first, second] : lines)
            text += csv_field(first) + QLatin1Char(',') + csv_field(second) + QStringLiteral("\r\n");
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    const QString line_end = platform == OsPlatform::Windows ? QStringLiteral("\r\n") : QStringLiteral("\n");
    for (const auto &[first, second] : lines)
        text += first + QLatin1Char('\t') + second + line_end;
    return text.toUtf8();
}

QString write_preview_export(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(bytes) != bytes.size())
        error = file.errorString();
    if (!error.isEmpty())
        file.cancelWriting();
    if (error.isEmpty() && !file.commit())
        error = file.errorString();
    return error;
}
