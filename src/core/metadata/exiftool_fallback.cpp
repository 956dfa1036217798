// The fallback pass of the ExifTool client: three date tags only, three character-set attempts.
#include "metadata/exiftool_batch_support.h"
#include "metadata/exiftool_client.h"
#include "metadata/persistent_batch_runner.h"
#include "naming/rules.h"

#include <QHash>

#include <algorithm>

namespace {

// Character-set arguments of each attempt, tried in this order until one succeeds.
const QList<QStringList> &charset_attempts()
{
    // The last entry is empty, so the third attempt runs with ExifTool's own default character
    // sets. The static list is built once, even when several batch threads ask for it first at the
    // same moment.
    static const QList<QStringList> attempts
        = { { QStringLiteral("-charset"), QStringLiteral("filename=utf8"), QStringLiteral("-L"),
                QStringLiteral("-charset"), QStringLiteral("exif=utf8") },
              { QStringLiteral("-charset"), QStringLiteral("filename=utf8"), QStringLiteral("-charset"),
                  QStringLiteral("exif=utf8") },
              {} };
    return attempts;
}

// What one batch carries from command to command: `steps.next` fills it, and the loop at the end
// reads it once the runner hands it over.
struct FallbackBatch {
    QHash<QString, CsvRow> rows_by_path; // normalised path -> row; a later row wins
    QList<LogEvent> events; // sent in order once the batch is taken
    int attempt = 0; // character-set attempt of the command in flight
    QStringList current; // the files of the command in flight after a failure; empty: the whole batch
    exiftool_detail::BatchRecovery recovery;
};

// An absent value, a blank one and a lone "-" all count as no value, so the search goes on to the
// next column.
bool usable(const std::optional<QString> &value)
{
    if (!value)
        return false;
    const QString text = value->trimmed();
    return !text.isEmpty() && text != QLatin1String("-");
}

} // namespace

// Exact column names are tried first, in order of preference, then any column that looks like a
// QuickTime creation date. With "-" under DateTimeOriginal and a date under CreateDate, the
// CreateDate text is returned, trimmed.
std::optional<QString> ExifToolClient::fallback_capture_time_text(const CsvRow &row)
{
    for (const char *column :
        { "DateTimeOriginal", "CreateDate", "QuickTime:CreateDate", "QuickTime CreateDate" }) {
        const std::optional<QString> value = row.value(QString::fromLatin1(column));
        if (usable(value))
            return value->trimmed();
    }
    // A row may hold fewer or more values than there are column names; the smaller count keeps the
    // index valid in both lists.
    const qsizetype count = std::min(row.names.size(), row.values.size());
    for (qsizetype i = 0; i < count; ++i) {
        // A loose, case-blind match: "QuickTime:MediaCreateDate" contains both parts and is
        // accepted too.
        const QString name = row.names.at(i).toLower();
        if (name.contains(QLatin1String("quicktime")) && name.contains(QLatin1String("createdate"))
            && usable(row.values.at(i)))
            return row.values.at(i).trimmed();
    }
    return std::nullopt;
}

// One text is chosen, then parsed; when it does not parse, no other column is tried and the file
// gets no record. Only the path, the capture time and the city are set, the city coming from the
// name of the file's folder.
std::optional<FileInfo> ExifToolClient::fallback_record(
    const QString &file, const CsvRow &row, int tz_offset_minutes, const ExifToolEventCallback &on_event)
{
    const std::optional<QString> text = fallback_capture_time_text(row);
    if (!text)
        return std::nullopt;
    const std::optional<ParsedCaptureTime> parsed
        = parse_date_time_with_tz(*text, tz_offset_minutes, file, on_event);
    if (!parsed)
        return std::nullopt;
    FileInfo record;
    record.path = file;
    record.capture_time = parsed->value;
    record.city_name = naming::parse_city_name(naming::parent_name(file));
    return record;
}

// The runner works through the commands, perhaps on batch threads, while this function takes the
// batches in index order and makes every callback and every change to `records` itself.
void ExifToolClient::process_fallback_files(const QStringList &all_files, QList<FileInfo> &records,
    int tz_offset_minutes, int progress_from, int progress_to, const ExifToolEventCallback &on_event,
    const ExifToolProgressCallback &on_progress, const ExifToolCancelCallback &cancel)
{
    // A file ExifTool failed on in the main pass would fail again: it is skipped already.
    QStringList files;
    files.reserve(all_files.size());
    for (const QString &file : all_files) {
        if (!failed_files.contains(file))
            files.append(file);
    }
    // Returning here also keeps `total` above zero for the progress division below.
    if (files.isEmpty())
        return;

    const qsizetype total = files.size();
    const int width = std::max(0, progress_to - progress_from);
    // Normalised paths that already have a record. New records are added as well, so a file listed
    // twice gets only one.
    QSet<QString> recorded;
    for (const FileInfo &record : records)
        recorded.insert(naming::norm_path(record.path));

    const ExifToolBatchPlan plan = exiftool_batch_plan(total);
    const int timeout = batch_timeout(plan);
    // mid() stops at the end of the list, so the last batch may be shorter: 120 files in batches
    // of 50 give 20 files for index 2.
    const auto batch_files
        = [&](int index) { return files.mid(qsizetype(index) * plan.batch_size, plan.batch_size); };

    // One command per character-set attempt, and more when one fails the way the main pass's
    // can (the file ExifTool failed on alone, the others without it). May run on a batch thread:
    // touches no callback and no shared state.
    const auto attempt_command = [](int attempt, const QStringList &paths) {
        QStringList options { QStringLiteral("-csv"), QStringLiteral("-d"), EXIFTOOL_DATE_FORMAT };
        options += charset_attempts().at(attempt);
        options += EXIFTOOL_FALLBACK_TAGS;
        options += exiftool_detail::EXIFTOOL_PROGRESS_OPTION;
        return exiftool_detail::BatchCommand { options, paths };
    };
    // `first` gives a batch's opening command; `next` looks at each outcome and returns the
    // command to run after it, or nothing to end the batch. Both hold references to locals of this
    // function, which must outlive the runner declared after them.
    exiftool_detail::BatchSteps<FallbackBatch> steps;
    steps.first
        = [&attempt_command, &batch_files](int index) { return attempt_command(0, batch_files(index)); };
    steps.next =
        [&attempt_command, &batch_files](int index, FallbackBatch &batch,
            const exiftool_detail::CommandOutcome &outcome) -> std::optional<exiftool_detail::BatchCommand> {
        // These must be exactly the files of the command that just ended, because a retry or the
        // recovery starts from them.
        const QStringList paths = batch.current.isEmpty() ? batch_files(index) : batch.current;
        // The next group of files after a failure, from the first character-set attempt.
        const auto next_group = [&]() -> std::optional<exiftool_detail::BatchCommand> {
            std::optional<QStringList> next = batch.recovery.next();
            if (!next)
                return std::nullopt;
            batch.current = *next;
            batch.attempt = 0;
            return attempt_command(0, *next);
        };
        if (outcome.argument_file_error) {
            batch.events.append({ LogKind::Warning,
                QT_TRANSLATE_NOOP(
                    "Log", "Warning: fallback batch: cannot create the temporary file list: %1"),
                { *outcome.argument_file_error } });
            return std::nullopt;
        }
        const ExifToolRunOutcome &run = outcome.run;
        if (run.start_error) {
            // The other attempts would start the same program: report once and give up the batch.
            batch.events.append(
                { LogKind::Warning, QT_TRANSLATE_NOOP("Log", "Warning: fallback batch: ExifTool failed: %1"),
                    { *run.start_error } });
            return std::nullopt;
        }
        // No event is added: a stop is not reported as a failure.
        if (run.cancelled)
            return std::nullopt;
        // Tested before the exit code, so such a failure goes to the recovery and not to another
        // character set. `files_started` shows how far ExifTool got: with 3, it was on the third
        // path.
        if (const exiftool_detail::CommandFailure failure = exiftool_detail::command_failure(run);
            failure != exiftool_detail::CommandFailure::None) {
            batch.recovery.failed(paths, run.files_started, failure);
            return next_group();
        }
        {
            // Rows are taken only from a run that exited with 0. That settles this group of files,
            // and the next group, if any, follows.
            if (run.exit_code == 0) {
                const QString output = decode_exiftool_bytes(run.stdout_bytes);
                for (const CsvRow &row : csv_read_rows(output)) {
                    QString path = exiftool_detail::row_source_file(row);
                    if (path.isEmpty())
                        path = row.value_or_empty(QStringLiteral("Source File"));
                    path = path.trimmed();
                    // Stored under the normalised path, the same form the loop below uses to look
                    // a requested file up.
                    if (!path.isEmpty())
                        batch.rows_by_path.insert(naming::norm_path(path), row);
                }
                return next_group();
            }
            // Each failed attempt can add its own warning; empty text or a mere summary adds none,
            // but the next attempt follows all the same.
            const QString text = decode_exiftool_bytes(run.stderr_bytes);
            if (!text.isEmpty() && !is_stderr_summary(text))
                batch.events.append(
                    { LogKind::Warning, QT_TRANSLATE_NOOP("Log", "Warning: fallback batch: ExifTool failed:"),
                        {}, -1, {}, text });
        }
        // Failed: the next character-set attempt, while there is one.
        if (++batch.attempt >= charset_attempts().size())
            return next_group();
        // The same files again with the next set. After the third failure the counter reaches 3
        // and the branch above moves on, leaving these files without rows.
        return attempt_command(batch.attempt, paths);
    };

    const int parallel = batch_parallelism(plan.batch_count);
    bool cancelled = false;
    // A null session is no error: each batch then starts a process of its own.
    ExifToolSession *session = ready_session(parallel, on_event, cancel, cancelled);
    if (cancelled)
        return;
    ExifToolBatchRunner<FallbackBatch> runner(
        *this, session, plan.batch_count, parallel, std::move(steps), timeout, cancel);
    qsizetype processed = 0;
    for (int index = 0; index < plan.batch_count; ++index) {
        if (cancel && cancel())
            return;
        // Nothing to take ends the whole pass; records appended from earlier batches stay.
        const std::optional<FallbackBatch> batch = runner.take(index);
        if (!batch)
            return;
        if (on_event) {
            for (const LogEvent &event : batch->events)
                on_event(event);
        }
        give_up_files(batch->recovery.given_up, on_event);
        for (const QString &file : batch_files(index)) {
            if (cancel && cancel())
                return;
            ++processed;
            // Files that already have a record count too. From 80 to 100 with 50 files, the 25th
            // gives 80 + 25 * 20 / 50 = 90. The 64-bit product cannot overflow for long lists.
            if (on_progress)
                on_progress(std::clamp(progress_from + int(qint64(processed) * width / total), 0, 100));
            const QString key = naming::norm_path(file);
            const auto row = batch->rows_by_path.constFind(key);
            // Done before the check for an existing record, so the row is handed on even when it
            // leads to no new record.
            if (on_row && row != batch->rows_by_path.constEnd())
                on_row(file, *row);
            if (recorded.contains(key))
                continue;
            // A file without a row gets an empty one here, which offers no capture time and so
            // gives no record.
            std::optional<FileInfo> record = fallback_record(
                file, batch->rows_by_path.value(key), tz_offset_minutes, date_warning_once(file, on_event));
            if (!record)
                continue;
            records.append(std::move(*record));
            recorded.insert(key);
        }
    }
}
