// The main metadata pass of the ExifTool client: batches, argument files, rows and capture times.
#include "metadata/exiftool_batch_support.h"
#include "metadata/exiftool_client.h"
#include "metadata/metadata_facts.h"
#include "metadata/persistent_batch_runner.h"
#include "records/skipped_file.h"
#include "naming/rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <algorithm>

namespace {

// Column that holds each row's path. row_source_file looks here first, then under the name below.
const QString kSourceFile = QStringLiteral("SourceFile");
// Text that begins with a byte order mark carries it into its first header cell, so the same
// column then has this name and a lookup of the plain one finds nothing.
const QString kBomSourceFile = QStringLiteral("\uFEFFSourceFile");

// One argument-file line for a path; see exiftool_argument_file_bytes.
QString argument_line(const QString &path, OsPlatform platform)
{
    // The dash test has to see the path in the form ExifTool will get, so the conversion comes
    // first. ExifTool would take a leading dash for an option: "-a.jpg" becomes "./-a.jpg", or
    // ".\-a.jpg" on Windows.
    QString line = platform_path_form(path, platform);
    if (line.startsWith(u'-'))
        line.prepend(platform == OsPlatform::Windows ? QStringLiteral(".\\") : QStringLiteral("./"));
    // An argument file holds one argument per line, so a line break inside a name would split it
    // in two. ExifTool also skips lines that start with "#" and drops white space at the start of
    // a line, so such names need the escaped form as well.
    const bool needs_escape = line.contains(u'\n') || line.contains(u'\r') || line.startsWith(u'#')
        || (!line.isEmpty() && line.at(0).isSpace());
    if (!needs_escape)
        return line;
    // In the escaped form a backslash starts an escape, so the name's own backslashes are doubled.
    // The name "#1\x.jpg" gives the line "#[CSTR]#1\\x.jpg".
    QString escaped;
    for (const QChar c : line) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    // ExifTool reads the rest of a line with this prefix as a C string and undoes the escapes
    // above.
    return QStringLiteral("#[CSTR]") + escaped;
}

struct Layout {
    // Has to capture six groups in the order year, month, day, hour, minute, second; parse_layout
    // reads them by number.
    QRegularExpression regex;
};

// The accepted capture-time layouts, matched the way strptime reads these directives (one- or
// two-digit month, day and time fields, four-digit year): the layout ExifTool is asked to print,
// the compact one, and the date as the file holds it, which ExifTool prints unchanged when it
// cannot convert it (years from 3000 on, or before 1000): a fraction of a second and a zone after
// it are left out, as ExifTool leaves them out of the dates it converts.
const QList<Layout> &capture_time_layouts()
{
    // Built once, on first use; C++ makes the initialisation of a local static safe when several
    // threads arrive together. The order counts: parse_date_time_with_tz takes the first layout
    // that parses.
    static const QList<Layout> layouts = [] {
        const QString year = QStringLiteral("(\\d\\d\\d\\d)");
        // Two-digit forms come first, so a compact date with missing zeros is read greedily:
        // "2024115_101010" gives month 11 and day 5, not month 1 and day 15.
        const QString month = QStringLiteral("(1[0-2]|0[1-9]|[1-9])");
        // The last alternative takes a day padded with a space, such as " 5"; digits_value later
        // skips the space.
        const QString day = QStringLiteral("(3[01]|[12]\\d|0[1-9]|[1-9]| [1-9])");
        const QString hour = QStringLiteral("(2[0-3]|[0-1]\\d|\\d)");
        const QString minute = QStringLiteral("([0-5]\\d|\\d)");
        // Lets 60 and 61 through, as strptime does. QTime refuses both, so parse_layout then
        // answers kNoSuchDay rather than kNotADate.
        const QString second = QStringLiteral("(6[0-1]|[0-5]\\d|\\d)");
        // Takes any two digits, so a date like "3024:13:01 10:00:00" still has the shape of this
        // layout. Month 13 is then refused by QDate, and the user reads that there is no such day,
        // not that the text is no date.
        const QString any = QStringLiteral("(\\d\\d)");
        const auto regex = [](const QString &pattern) {
            // With this option \d also matches decimal digits of other scripts, which is why the
            // groups are converted by digits_value.
            return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
        };
        return QList<Layout> {
            { regex(year + u'-' + month + u'-' + day + u'_' + hour + QStringLiteral("\\.") + minute
                + QStringLiteral("\\.") + second) },
            { regex(year + month + day + u'_' + hour + minute + second) },
            { regex(year + u':' + any + u':' + any + u' ' + any + u':' + any + u':' + any
                + QStringLiteral("(?:\\.\\d+)?(?:Z|[+-]\\d\\d:?\\d\\d)?")) },
        };
    }();
    return layouts;
}

// Works on code points, so a digit stored as a surrogate pair counts once. Characters that are no
// digits are skipped: " 5" gives 5. The layouts capture at most four digits, so the value cannot
// overflow.
int digits_value(const QString &text)
{
    int value = 0;
    for (const char32_t code : text.toUcs4()) {
        const int digit = QChar::digitValue(code);
        if (digit >= 0)
            value = value * 10 + digit;
    }
    return value;
}

// The first year a capture time may have: the calendar has no year 0.
constexpr int kFirstYear = 1;

// date_warning_once recognises the date warning by this constant. An event that reports an
// unreadable date under another text would not be held to once per file.
const char *const kDateWarning
    = QT_TRANSLATE_NOOP("Log", "Warning: cannot read the date of %1, raw date: '%2', error: %3");

// Reasons a capture time is not used, in this program's words.
const char *const kNotADate = QT_TRANSLATE_NOOP("Log", "it is not a date and time");
// parse_date_time_with_tz tells these reasons apart by address, so parse_layout must hand out
// these constants themselves and not copies of their text.
const char *const kNoSuchDay = QT_TRANSLATE_NOOP("Log", "there is no such day or time");
const char *const kYearOutOfRange = QT_TRANSLATE_NOOP("Log", "its year is outside the years 1 to 9999");
const char *const kShiftedOutOfRange
    = QT_TRANSLATE_NOOP("Log", "with the time-zone offset it falls outside the years 1 to 9999");

// Parses one layout completely; on failure gives the reason in `error` (a source text above).
std::optional<LocalDateTime> parse_layout(const QString &text, const Layout &layout, const char *&error)
{
    // Matched from the start, then the whole text must be used, as strptime reads it.
    const auto match = re_match(layout.regex, text);
    // A match that stops early is refused too: "2024-01-05_10.11.12x" matches up to the "x", so
    // capturedEnd is 19 while the size is 20.
    if (!match || match->capturedEnd(0) != text.size()) {
        error = kNotADate;
        return std::nullopt;
    }
    const int year = digits_value(match->captured(1));
    const int month = digits_value(match->captured(2));
    const int day = digits_value(match->captured(3));
    const int hour = digits_value(match->captured(4));
    const int minute = digits_value(match->captured(5));
    const int second = digits_value(match->captured(6));
    // Four digits include "0000". QDate has no year 0 either, so without this test the reason
    // given would be kNoSuchDay.
    if (year < kFirstYear) {
        error = kYearOutOfRange;
        return std::nullopt;
    }
    // The patterns check each field alone. Whether they fit together is decided here: 30 February
    // passes the pattern and fails as a QDate.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) {
        error = kNoSuchDay;
        return std::nullopt;
    }
    return LocalDateTime(date, time);
}

// Entries are in lower case and include the dot, so the caller has to lower the case of a suffix
// before looking it up.
const QStringList &duration_suffixes()
{
    // Phone and camcorder formats (3GP, M4V, AVCHD) carry their length like the others.
    static const QStringList suffixes = { QStringLiteral(".mov"), QStringLiteral(".mp4"), QStringLiteral(".avi"),
        QStringLiteral(".mkv"), QStringLiteral(".3g2"), QStringLiteral(".3gp"), QStringLiteral(".m2ts"),
        QStringLiteral(".m4v"), QStringLiteral(".mts") };
    return suffixes;
}

// A capture-time column's value, absent when it is missing, empty or "-".
std::optional<QString> capture_column_value(const CsvRow &row, const QString &column)
{
    // The second name is tried only when the first column is missing from the row. A column that
    // is there but empty or "-" does not lead to it.
    std::optional<QString> value = row.value(column);
    if (!value && column == EXIFTOOL_LOCAL_CREATION_COLUMN)
        value = row.value(QStringLiteral("CreationDate"));
    // An absent value lets row_facts go on to its next column, whereas text that is present but
    // unreadable usually ends the search.
    if (!value || value->isEmpty() || *value == QLatin1String("-"))
        return std::nullopt;
    return value;
}

// What one command of a batch answered.
struct MetadataPart {
    // Stays -1 until a command has answered; the parts that steps.next appends carry the real exit
    // code.
    int exit_code = -1;
    QString stdout_text;
    QString stderr_text;
};

// The state of one batch across all its commands. steps.next in get_media_metadata fills it, and
// the loop there reads it once the runner hands it over. A failure can stand beside parts, when a
// later command of the batch could not be started after earlier ones had answered.
struct MetadataBatch {
    std::optional<QString> failure; // argument file or start failure
    bool cancelled = false;
    QList<MetadataPart> parts; // one per command that answered
    QStringList current; // the files of the command in flight after a failure; empty: the whole batch
    exiftool_detail::BatchRecovery recovery;
};

} // namespace

namespace exiftool_detail {

// Runs one command in an ExifTool process of its own. The paths travel in an argument file, so
// their number is not bound by the length limit of a command line. When that file cannot be
// written, nothing is started and only argument_file_error is set.
CommandOutcome run_one_shot(const ExifToolClient &client, const BatchCommand &command, int timeout_seconds,
    const ExifToolCancelCallback &cancel)
{
    CommandOutcome outcome;
    QString error;
    std::unique_ptr<QTemporaryFile> argument_file = write_argument_file(command.paths, &error);
    if (!argument_file) {
        outcome.argument_file_error = error;
        return outcome;
    }
    // ExifTool opens the argument file itself, so argument_file has to stay alive until this call
    // has returned; destroying it earlier would delete the file.
    outcome.run = client._run_exiftool_capture(QStringList { client.exiftool_command() } + command.options
            + QStringList { QStringLiteral("-@"), argument_file->fileName() },
        timeout_seconds, cancel, client.limits);
    remove_argument_file(argument_file);
    return outcome;
}

// Gives a closed file that is still on disk. The caller owns it, and destroying the object deletes
// the file. On failure the result is null, the reason goes to `error` when that is given, and a
// partly written file is removed with the object.
std::unique_ptr<QTemporaryFile> write_argument_file(const QStringList &paths, QString *error)
{
    auto file = std::make_unique<QTemporaryFile>(
        QDir::tempPath() + QStringLiteral("/vellamorine_exiftool_XXXXXX.txt"));
    file->setAutoRemove(true);
    if (!file->open()) {
        if (error)
            *error = file->errorString();
        return nullptr;
    }
    const QByteArray bytes = exiftool_argument_file_bytes(paths);
    // A short write counts as a failure, because ExifTool would read a shortened list without
    // complaint and the missing files would go unnoticed. The flush brings out errors that
    // buffering would otherwise hold back.
    const bool written = file->write(bytes) == bytes.size() && file->flush();
    // Read before close(), which resets the error string.
    const QString write_error = file->errorString();
    file->close();
    if (!written) {
        if (error)
            *error = write_error;
        return nullptr;
    }
    return file;
}

// Deletes the file and empties the caller's pointer; a null pointer is accepted.
void remove_argument_file(std::unique_ptr<QTemporaryFile> &file)
{
    if (file)
        file->remove();
    file.reset();
}

// Gives an empty string when neither column is there, and get_media_metadata then passes over the
// row.
QString row_source_file(const CsvRow &row)
{
    if (const auto path = row.value(kSourceFile))
        return *path;
    return row.value_or_empty(kBomSourceFile);
}

} // namespace exiftool_detail

// Aims at about twenty batches, within 50 to 400 files each. For 1000 files the size is 1019 / 20
// = 50, which makes 20 batches and 30 + 200 = 230 seconds. For 10000 files the size is held at
// 400, which makes 25 batches and 280 seconds. No files give no batches, with size 50 and 60
// seconds.
ExifToolBatchPlan exiftool_batch_plan(qsizetype file_count)
{
    ExifToolBatchPlan plan;
    const qint64 n = std::max<qint64>(0, file_count);
    plan.batch_size = int(std::clamp<qint64>((n + 19) / 20, 50, 400));
    plan.batch_count = int((n + plan.batch_size - 1) / plan.batch_size);
    plan.timeout_seconds = int(std::clamp<qint64>(30 + 10 * qint64(plan.batch_count), 60, 300));
    return plan;
}

// Every path gets a line end, the last one too. The text is UTF-8, in agreement with the
// filename=utf8 charset that get_media_metadata asks for.
QByteArray exiftool_argument_file_bytes(const QStringList &paths, OsPlatform platform)
{
    const QString line_end = platform == OsPlatform::Windows ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString &path : paths)
        text += argument_line(path, platform) + line_end;
    return text.toUtf8();
}

// A setting of 1 turns parallel work off, other positive values are the number wanted, and zero or
// less means two. The result never exceeds the cores or the batches: 4 wanted on 8 cores with 3
// batches gives 3. Without batches it is still 1.
int ExifToolClient::batch_parallelism(int batch_count) const
{
    if (parallel_batches == 1)
        return 1;
    const int wanted = parallel_batches > 0 ? parallel_batches : 2;
    const int cores = std::max(1, QThread::idealThreadCount());
    return std::max(1, std::min({ wanted, cores, batch_count }));
}

// A positive setting replaces the planned time; zero or less leaves the plan in force.
int ExifToolClient::batch_timeout(const ExifToolBatchPlan &plan) const
{
    return batch_timeout_seconds > 0 ? batch_timeout_seconds : plan.timeout_seconds;
}

// Tries the layouts in order, then applies the offset. It warns only when both a file path and a
// callback are given, so row_facts leaves out the path to fail quietly. "2024-02-30_10.00.00" fits
// only the first layout, which answers kNoSuchDay; the kNotADate of the other two does not replace
// that reason.
std::optional<ParsedCaptureTime> ExifToolClient::parse_date_time_with_tz(const QString &text,
    int tz_offset_minutes, const std::optional<QString> &file_path, const ExifToolEventCallback &on_event)
{
    std::optional<LocalDateTime> parsed;
    const char *error = kNotADate;
    for (const Layout &layout : capture_time_layouts()) {
        // parse_layout sets this on each of its failing paths, so it is not null where it is
        // compared below.
        const char *layout_error = nullptr;
        parsed = parse_layout(text, layout, layout_error);
        if (parsed)
            break;
        // The reason of a layout the text has the shape of says more than "not a date".
        if (layout_error != kNotADate)
            error = layout_error;
    }
    // A time the offset moves out of the years 1 to 9999 has no name (it would need a fifth digit).
    std::optional<LocalDateTime> shifted;
    if (parsed) {
        shifted = shifted_capture_time(*parsed, tz_offset_minutes);
        if (!shifted)
            error = kShiftedOutOfRange;
    }
    if (!shifted) {
        if (file_path && on_event) {
            on_event({ LogKind::Warning, kDateWarning,
                { naming::base_name(*file_path), text, QCoreApplication::translate("Log", error) } });
        }
        return std::nullopt;
    }
    return ParsedCaptureTime { *shifted };
}

// The text is returned even when an error is reported, so an unreadable duration costs a warning
// and never the record.
QString ExifToolClient::parse_video_duration(const CsvRow &row, const ExifToolEventCallback &on_event)
{
    const QString duration = row.value_or_empty(QStringLiteral("Duration"));
    const auto [text, error] = naming::parse_video_duration_str(duration);
    if (error && !error->isEmpty() && on_event) {
        on_event({ LogKind::Warning,
            QT_TRANSLATE_NOOP("Log", "Warning: cannot read the video duration: %1, error: %2"),
            { duration, QCoreApplication::translate("Log", error->toUtf8().constData()) } });
    }
    return text;
}

// The capture time decides whether there are facts at all: without one the row gives nothing,
// whatever else it holds. The order of EXIFTOOL_CAPTURE_TIME_COLUMNS is the order of preference.
std::optional<MetadataFacts> ExifToolClient::row_facts(const QString &file_path, const CsvRow &row,
    int tz_offset_minutes, const ExifToolEventCallback &on_event) const
{
    std::optional<ParsedCaptureTime> parsed;
    for (const QString &column : EXIFTOOL_CAPTURE_TIME_COLUMNS) {
        const std::optional<QString> value = capture_column_value(row, column);
        if (!value)
            continue;
        // A local creation date that does not parse gives way quietly to the columns after it.
        const bool local_creation = column == EXIFTOOL_LOCAL_CREATION_COLUMN;
        parsed = parse_date_time_with_tz(*value, tz_offset_minutes,
            local_creation ? std::nullopt : std::optional<QString>(file_path), on_event);
        // A bad value in any column but the local creation date ends the search: the user has been
        // warned, and no later column is tried in its place.
        if (parsed || !local_creation)
            break;
    }
    if (!parsed)
        return std::nullopt;

    // Text that is not a whole number, an empty one included, gives nothing rather than 0, so an
    // unknown size stays distinct from a real value.
    const auto number = [&row](const QString &column) -> std::optional<qint64> {
        bool ok = false;
        const qint64 value = row.value_or_empty(column).trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    };
    // The first of the columns that is given and not empty.
    const auto first_of = [&row](std::initializer_list<const char *> columns) {
        for (const char *column : columns) {
            const QString value = row.value_or_empty(QString::fromLatin1(column));
            if (!value.isEmpty())
                return value;
        }
        return QString();
    };
    MetadataFacts facts;
    facts.capture_time = parsed->value;
    facts.keywords = row.value_or_empty(QStringLiteral("Keywords"));
    facts.image_description = row.value_or_empty(QStringLiteral("ImageDescription"));
    facts.user_comment = row.value_or_empty(QStringLiteral("UserComment"));
    facts.width = number(QStringLiteral("ImageWidth"));
    facts.height = number(QStringLiteral("ImageHeight"));
    // Only these suffixes have their duration parsed, so a picture without one causes no warning.
    const QString suffix = naming::split_ext(naming::base_name(file_path)).second;
    if (duration_suffixes().contains(suffix.toLower()))
        facts.video_duration = parse_video_duration(row, on_event);
    // An Android phone's video names its maker and model in keys of its own.
    facts.make = first_of({ "Make", "AndroidMake", "AndroidManufacturer" });
    facts.model = first_of({ "Model", "AndroidModel" });
    facts.serial = row.value_or_empty(QStringLiteral("SerialNumber"));
    return facts;
}

std::optional<FileInfo> ExifToolClient::process_metadata_row(const QString &file_path, const CsvRow &row,
    int tz_offset_minutes, const ExifToolEventCallback &on_event) const
{
    const std::optional<MetadataFacts> facts = row_facts(file_path, row, tz_offset_minutes, on_event);
    if (!facts)
        return std::nullopt;
    return record_from_facts(file_path, *facts);
}

// Cuts the files into batches, lets the runner carry them out, and turns the rows into records
// here, in batch order. on_event, on_row and on_progress are called from this loop. Cancelling
// returns an empty result and drops the records read so far, but rows already passed to on_row and
// entries in failed_files remain.
MediaMetadataResult ExifToolClient::get_media_metadata(const QStringList &files, int tz_offset_minutes,
    int progress_from, int progress_to, const ExifToolEventCallback &on_event,
    const ExifToolProgressCallback &on_progress, const ExifToolCancelCallback &cancel)
{
    if (files.isEmpty())
        return {};

    const qsizetype total = files.size();
    const ExifToolBatchPlan plan = exiftool_batch_plan(total);
    const int timeout = batch_timeout(plan);
    // Not negative, so a reversed range leaves the progress standing at progress_from.
    const int width = std::max(0, progress_to - progress_from);
    // Rows are matched to files by normalised path, since ExifTool may write a path differently
    // from how it was asked for.
    QSet<QString> requested;
    for (const QString &file : files)
        requested.insert(naming::norm_path(file));

    QStringList options { QStringLiteral("-csv"), QStringLiteral("-d"), EXIFTOOL_DATE_FORMAT };
    options += EXIFTOOL_METADATA_TAGS;
    options += { QStringLiteral("-charset"), QStringLiteral("filename=utf8"), QStringLiteral("-charset"),
        QStringLiteral("exif=utf8"), exiftool_detail::EXIFTOOL_PROGRESS_OPTION };

    // The last batch may be shorter, as mid() stops at the end of the list: 120 files in batches
    // of 50 give 50, 50 and 20.
    const auto batch_files
        = [&](int index) { return files.mid(qsizetype(index) * plan.batch_size, plan.batch_size); };
    // One command per batch, and more when one fails: the file ExifTool failed on is read again
    // alone, the others again without it. May run on a batch thread: touches no callback and no
    // shared state.
    exiftool_detail::BatchSteps<MetadataBatch> steps;
    steps.first = [&batch_files, &options](int index) {
        return exiftool_detail::BatchCommand { options, batch_files(index) };
    };
    // Called with the outcome of each command; gives the next command, or nothing when the batch
    // is done. If a batch A, B, C fails on its second file, A and C are read again together, then
    // B alone, and B is given up if it fails once more. This comes to an end because every failure
    // either splits a group into smaller ones or gives up a single file.
    steps.next =
        [&batch_files, &options](int index, MetadataBatch &batch,
            const exiftool_detail::CommandOutcome &outcome) -> std::optional<exiftool_detail::BatchCommand> {
        const ExifToolRunOutcome &run = outcome.run;
        if (outcome.argument_file_error) {
            batch.failure = outcome.argument_file_error;
            return std::nullopt;
        }
        if (run.start_error) {
            batch.failure = run.start_error;
            return std::nullopt;
        }
        if (run.cancelled) {
            batch.cancelled = true;
            return std::nullopt;
        }
        const exiftool_detail::CommandFailure failure = exiftool_detail::command_failure(run);
        if (failure != exiftool_detail::CommandFailure::None) {
            // files_started counts within the list of the command that failed, so exactly that
            // list must be passed. `current` is empty only while the first command, with the whole
            // batch, is in flight.
            batch.recovery.failed(
                batch.current.isEmpty() ? batch_files(index) : batch.current, run.files_started, failure);
        } else {
            // A non-zero exit that command_failure does not class as a failure is an answer like
            // any other; its rows and messages are kept.
            batch.parts.append({ run.exit_code, decode_exiftool_bytes(run.stdout_bytes),
                decode_exiftool_bytes(run.stderr_bytes) });
        }
        // Asked after a success as well as after a failure, because groups from an earlier failure
        // may still be waiting.
        if (std::optional<QStringList> next = batch.recovery.next()) {
            batch.current = *next;
            return exiftool_detail::BatchCommand { options, *next };
        }
        return std::nullopt;
    };

    const auto emit_event = [&on_event](const LogEvent &event) {
        if (on_event)
            on_event(event);
    };

    const int parallel = batch_parallelism(plan.batch_count);
    bool cancelled = false;
    ExifToolSession *session = ready_session(parallel, on_event, cancel, cancelled);
    if (cancelled)
        return {};
    MediaMetadataResult result;
    result.records.reserve(total);
    result.processed_paths.reserve(total);
    // Declared after `options` and `batch_files`, which the steps hold by reference. Locals are
    // destroyed in reverse order, so on every return the runner goes before the things its steps
    // use.
    ExifToolBatchRunner<MetadataBatch> runner(
        *this, session, plan.batch_count, parallel, std::move(steps), timeout, cancel);
    for (int index = 0; index < plan.batch_count; ++index) {
        if (cancel && cancel())
            return {};
        std::optional<MetadataBatch> batch = runner.take(index);
        if (!batch || batch->cancelled)
            return {};

        // Does not end the pass: parts answered before the failure are still read, and the other
        // batches go on.
        if (batch->failure) {
            emit_event({ LogKind::Warning, QT_TRANSLATE_NOOP("Log", "Warning: reading metadata failed: %1"),
                { *batch->failure } });
        }
        for (const MetadataPart &part : std::as_const(batch->parts)) {
            if (part.exit_code != 0) {
                const QString text = _normalize_exiftool_error_text(part.stderr_text, batch_files(index));
                if (!text.isEmpty())
                    emit_event({ LogKind::Error,
                        QT_TRANSLATE_NOOP("Log", "Error detected during extracting metadata:"), {}, -1, {},
                        text });
                else
                    emit_event({ LogKind::Error,
                        QT_TRANSLATE_NOOP("Log", "Error detected during extracting metadata.") });
            } else if (!part.stderr_text.isEmpty() && !is_stderr_summary(part.stderr_text)) {
                emit_event({ LogKind::Detail, QT_TRANSLATE_NOOP("Log", "ExifTool's messages:"), {}, -1, {},
                    part.stderr_text });
            }
            // Rows are read after a non-zero exit too: one bad file fails the run but not the others.
            for (const CsvRow &row : csv_read_rows(part.stdout_text)) {
                const QString path = exiftool_detail::row_source_file(row);
                if (path.isEmpty())
                    continue;
                const auto asked = requested.constFind(naming::norm_path(path));
                if (asked == requested.cend())
                    continue;
                // The path as it was asked for, when ExifTool gave it back unchanged: the record
                // then shares its text instead of holding a copy read from the CSV.
                const QString &source = *asked == path ? *asked : path;
                // Gets every matched row, also one without a usable capture time that gives no
                // record below.
                if (on_row)
                    on_row(source, row);
                if (std::optional<FileInfo> record = process_metadata_row(
                        source, row, tz_offset_minutes, date_warning_once(source, on_event))) {
                    // The path is taken before the next statement moves the record away.
                    result.processed_paths.insert(record->path);
                    result.records.append(std::move(*record));
                }
            }
        }
        give_up_files(batch->recovery.given_up, on_event);

        // Counts files up to the end of this batch, failed ones included. With 200 files in
        // batches of 50 and a range of 10 to 60, the first batch gives 10 + 50 * 50 / 200 = 22,
        // and the last reaches 60 exactly. The product is formed in 64 bits so that it does not
        // overflow with many files.
        const qint64 attempted
            = std::min<qint64>(total, qint64(index) * plan.batch_size + batch_files(index).size());
        if (on_progress)
            on_progress(std::clamp(progress_from + int(attempted * width / total), 0, 100));
    }
    return result;
}

// Wraps a callback so that the date warning passes once per file, while other events go straight
// through. The files warned about are remembered in the client, so reading a file again does not
// repeat the warning. The wrapper holds `this` and must not outlive the client.
ExifToolEventCallback ExifToolClient::date_warning_once(
    const QString &file, const ExifToolEventCallback &on_event)
{
    // An empty callback is returned unwrapped, because parse_date_time_with_tz tests for emptiness
    // before it calls.
    if (!on_event)
        return on_event;
    return [this, file, on_event](const LogEvent &event) {
        if (event.source == kDateWarning) {
            if (m_date_warned.contains(file))
                return;
            m_date_warned.insert(file);
        }
        on_event(event);
    };
}

// Each file is recorded in failed_files even when nobody listens. The reason is stored as it came
// and turned into display text only for the message.
void ExifToolClient::give_up_files(
    const QList<std::pair<QString, QString>> &files, const ExifToolEventCallback &on_event)
{
    for (const auto &[path, reason] : files) {
        failed_files.insert(path, reason);
        if (on_event)
            on_event({ LogKind::Warning, QT_TRANSLATE_NOOP("Log", "⚠️ Skipped %1: %2"),
                { QDir::toNativeSeparators(path), skip_reason_text(reason) } });
    }
}
