/*
 * Turns the preview list into a file on disk. The steps build on each other:
 * preview_relative_folders decides whether rows need a folder in front, preview_export_target
 * settles path and format, preview_export_bytes lays out the whole list in memory, and
 * write_preview_export stores those bytes. Nothing is kept between calls, so each function can be
 * used alone. The list is first built as plain fields and only then joined, so quoting, separators
 * and line ends are decided in one place for each format.
 */
#include "dialogs/preview_export.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Quotes a field only when it holds a comma, a quote or a line break; others pass unchanged. Inner
// quotes are doubled before the outer pair is added, so a"b becomes "a""b".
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

QString preview_row_mark_key(UnitRole role)
{
    // Without a default branch the compiler can warn here when UnitRole gains a value.
    switch (role) {
    case UnitRole::Sidecar:
        return QStringLiteral("sidecar");
    case UnitRole::ShotMember:
        return QStringLiteral("shot");
    case UnitRole::Media:
        break;
    }
    return {};
}

// With base /p, rows in /p and /p/a give "" and "a"; rows that all lie in /p/a give an empty list,
// because one shared folder tells nothing.
QStringList preview_relative_folders(const PreviewRows &rows, const QString &base)
{
    QStringList folders;
    folders.reserve(rows.size());
    const QDir base_dir(base);
    bool several = false;
    // The rows of one folder come together and share one text: each folder is worked out once.
    const QString *last_parent = nullptr;
    QString last_folder;
    for (const PreviewRow &row : rows) {
        if (row.folder.isEmpty()) {
            several = several || (!folders.isEmpty() && !folders.first().isEmpty());
            folders.append(QString());
            continue;
        }
        // The pointer refers into `rows`, which stays unchanged during the loop. Only neighbouring
        // rows are compared, so unsorted rows still give correct folders, just with more work.
        if (!last_parent || row.folder != *last_parent) {
            QString folder = base.isEmpty()
                ? row.folder
                : base_dir.relativeFilePath(QDir::fromNativeSeparators(row.folder));
            if (folder == QLatin1String("."))
                folder.clear();
            // A folder outside the base is named whole.
            if (folder.startsWith(QLatin1String("..")))
                folder = row.folder;
            last_folder = QDir::toNativeSeparators(folder);
            last_parent = &row.folder;
        }
        // Comparing with the first folder is enough: if no row differs from it, all rows share one
        // folder.
        several = several || (!folders.isEmpty() && last_folder != folders.first());
        folders.append(last_folder);
    }
    return several ? folders : QStringList();
}

QString preview_shown_new_name(const PreviewRow &row)
{
    return row.new_name == row.original ? QString::fromUtf8(PREVIEW_UNCHANGED_TEXT) : row.new_name;
}

PreviewExportTarget preview_export_target(const QString &chosen_path, const QString &selected_filter)
{
    PreviewExportTarget target;
    target.path = chosen_path;
    const QString suffix = QFileInfo(chosen_path).suffix().toLower();
    // Another suffix is kept and extended: "list.v2" with the CSV filter becomes "list.v2.csv",
    // while "LIST.TXT" stays as it is.
    if (suffix != QStringLiteral("csv") && suffix != QStringLiteral("txt")) {
        const bool text = selected_filter.contains(QStringLiteral("txt"), Qt::CaseInsensitive);
        target.path += text ? QStringLiteral(".txt") : QStringLiteral(".csv");
    }
    // Read from the final path, so a typed ".txt" wins over a chosen CSV filter.
    target.format = QFileInfo(target.path).suffix().toLower() == QStringLiteral("csv")
        ? PreviewExportFormat::Csv
        : PreviewExportFormat::Text;
    return target;
}

QString preview_skipped_text(const SkippedFile &file)
{
    if (file.reason == QLatin1String(SKIP_REASON_MISSING_CAPTURE_TIME))
        return QString::fromUtf8(PREVIEW_SKIPPED_TEXT);
    return QStringLiteral("Skipped: ") + file.reason;
}

QByteArray preview_export_bytes(const PreviewRows &rows, const SkippedFiles &skipped,
    PreviewExportFormat format, OsPlatform platform, const QStringList &row_folders)
{
    QList<QStringList> lines;
    lines.reserve(rows.size() + skipped.size() + 1);
    lines.append({ QStringLiteral("Original name"), QStringLiteral("New name"), QStringLiteral("Note") });
    const QString separator = QDir::toNativeSeparators(QStringLiteral("/"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PreviewRow &row = rows.at(i);
        // value() gives an empty text past the end, so the default empty folder list simply leaves
        // names without a folder.
        const QString folder = row_folders.value(i);
        QString note = preview_row_mark_key(row.role);
        if (row.role == UnitRole::Sidecar)
            note += QStringLiteral(" of ") + row.sidecar_of;
        lines.append({ folder.isEmpty() ? row.original : folder + separator + row.original,
            preview_shown_new_name(row), note });
    }
    // Skipped files are named by the path they carry, without the relative folders used for rows.
    for (const SkippedFile &file : skipped)
        lines.append({ file.path, preview_skipped_text(file), QString() });

    QString text;
    if (format == PreviewExportFormat::Csv) {
        for (const QStringList &fields : lines) {
            QStringList quoted;
            for (const QString &field : fields)
                quoted.append(csv_field(field));
            text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        }
        // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding of names with
        // non-ASCII letters. CSV lines end in CR LF on every platform.
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    const QString line_end = platform == OsPlatform::Windows ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // `fields` is a copy because trailing empty fields are removed from it; the two name columns
    // are always left.
    for (QStringList fields : lines) {
        // A row without a note ends after its new name.
        while (fields.size() > 2 && fields.constLast().isEmpty())
            fields.removeLast();
        text += fields.join(QLatin1Char('\t')) + line_end;
    }
    return text.toUtf8();
}

QString write_preview_export(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so an earlier
    // list survives a failed write.
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(bytes) != bytes.size())
        error = file.errorString();
    if (!error.isEmpty())
        file.cancelWriting();
    // Must come after the error check: a short write may not replace the old file. Committing can
    // itself fail, and that reason is returned too.
    if (error.isEmpty() && !file.commit())
        error = file.errorString();
    return error;
}
