#pragma once

#include "records/app_types.h"
#include "metadata/csv_reader.h"
#include "metadata/metadata_facts.h"
#include "records/local_date_time.h"
#include "records/platform.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ExifToolSession;

// Callbacks handed in by the worker: a stop test, a log-event sink and a progress sink (0..100).
using ExifToolCancelCallback = std::function<bool()>;
using ExifToolEventCallback = std::function<void(const LogEvent &)>;
using ExifToolProgressCallback = std::function<void(int)>;
// Sees every row ExifTool gave for a requested file, with the path the row names.
using ExifToolRowCallback = std::function<void(const QString &path, const CsvRow &row)>;

// Executable names tried in every folder, in this order.
inline const QStringList EXIFTOOL_EXECUTABLE_NAMES = { QStringLiteral("exiftool.exe"),
    QStringLiteral("exiftool(-k).exe"), QStringLiteral("exiftool"), QStringLiteral("exiftool(-k)") };

// The tags of the main pass, in command order; the CSV column of each is the name after the dash.
inline const QStringList EXIFTOOL_METADATA_TAGS = { QStringLiteral("-DateTimeOriginal"),
    QStringLiteral("-CreateDate"), QStringLiteral("-DateTimeDigitized"), QStringLiteral("-XMP:CreateDate"),
    QStringLiteral("-XMP:DateCreated"), QStringLiteral("-QuickTime:CreateDate"),
    QStringLiteral("-QuickTime:CreationDate"), QStringLiteral("-QuickTime:MediaCreateDate"),
    QStringLiteral("-QuickTime:TrackCreateDate"), QStringLiteral("-Keywords"),
    QStringLiteral("-ImageDescription"), QStringLiteral("-UserComment"), QStringLiteral("-ImageWidth"),
    QStringLiteral("-ImageHeight"), QStringLiteral("-Duration"), QStringLiteral("-Make"),
    QStringLiteral("-Model"), QStringLiteral("-SerialNumber"), QStringLiteral("-AndroidMake"),
    QStringLiteral("-AndroidManufacturer"), QStringLiteral("-AndroidModel") };

// A phone video's creation date: the local clock time where it was taken (its CreateDate is UTC).
// ExifTool's CSV heads it "CreationDate", without the group.
inline const QString EXIFTOOL_LOCAL_CREATION_COLUMN = QStringLiteral("QuickTime:CreationDate");

// Capture-time columns of the main pass, first choice first. The local creation date leads, and
// counts only when it parses; any other column that is present is the answer.
inline const QStringList EXIFTOOL_CAPTURE_TIME_COLUMNS
    = { EXIFTOOL_LOCAL_CREATION_COLUMN, QStringLiteral("DateTimeOriginal"), QStringLiteral("CreateDate"),
          QStringLiteral("DateTimeDigitized"), QStringLiteral("XMP:CreateDate"),
          QStringLiteral("XMP:DateCreated"), QStringLiteral("QuickTime:CreateDate"),
          QStringLiteral("QuickTime:MediaCreateDate"), QStringLiteral("QuickTime:TrackCreateDate") };

// The narrower tag set of the fallback pass.
inline const QStringList EXIFTOOL_FALLBACK_TAGS = { QStringLiteral("-DateTimeOriginal"),
    QStringLiteral("-CreateDate"), QStringLiteral("-QuickTime:CreateDate") };

// The date layout ExifTool is asked to print ("-d"); the capture-time parser tries it first.
inline const QString EXIFTOOL_DATE_FORMAT = QStringLiteral("%Y-%m-%d_%H.%M.%S");

// What running one command gave: exit code, both streams, and whether it was cancelled or timed
// out. `start_error` holds the reason when the child could not be started at all.
struct ExifToolRunOutcome {
    int exit_code = -1;
    QByteArray stdout_bytes;
    QByteArray stderr_bytes; // without ExifTool's progress lines
    bool cancelled = false;
    bool timed_out = false; // the whole command, or one file, took longer than allowed
    std::optional<QString> start_error;
    // Files ExifTool had begun ("-progress" lines), so the last of them is the one it was on when
    // it stopped; 0 when it told none.
    int files_started = 0;
};

// Limits on each ExifTool process, so a file that makes ExifTool loop or swell costs only itself.
struct ExifToolLimits {
    // Address space of the process in MB (RLIMIT_AS); 0: no limit.
    int memory_mb = 0;
    // Seconds ExifTool may spend on one file of a command run with "-progress"; 0: no limit.
    int file_seconds = 0;
};

// The limits the settings ask for: RENAME_MEDIA_EXIFTOOL_MEMORY_MB (default 1024; 0 switches the
// limit off; else at least 256) and RENAME_MEDIA_EXIFTOOL_FILE_SECONDS (default 60; 0 switches it
// off).
ExifToolLimits exiftool_limits_setting();

// Batch size, number of batches and per-batch time-out (seconds) for a number of files.
struct ExifToolBatchPlan {
    int batch_size = 0;
    int batch_count = 0;
    int timeout_seconds = 0;
};
ExifToolBatchPlan exiftool_batch_plan(qsizetype file_count);

// The value of RENAME_MEDIA_EXIFTOOL_PATH, else of EXIFTOOL_PATH, as set; empty when neither is set
// to a non-empty value.
QString exiftool_explicit_setting();

// The folders of the program where ExifTool is looked for, in search order: the program's own
// folder (and, on macOS, its bundle's resources); never a folder above it.
QStringList exiftool_base_folders(OsPlatform platform = current_platform());

// Why running the program at `path` is refused: it, or a folder on its way (as named or with its
// links resolved), belongs to a user other than this one and root, or others than these may write
// to it (a folder with the sticky bit, such as /tmp, excepted). Nothing when it is safe to run.
std::optional<QString> exiftool_unsafe_reason(const QString &path);

// The executable files called `name` in the absolute folders of PATH, in PATH's order.
QStringList exiftool_path_candidates(const QString &name, OsPlatform platform = current_platform());

// The commands worth trying, best first, produced one at a time.
class ExifToolCandidates
{
public:
    ExifToolCandidates(const QString &explicit_setting, const QStringList &base_folders,
        OsPlatform platform = current_platform());

    std::optional<QString> next();

private:
    QStringList m_pending;
    QStringList m_base_folders;
    qsizetype m_next_base = 0;
    bool m_bare_name_given = false;
    QSet<QString> m_seen;
    OsPlatform m_platform;
};

// Candidates from the environment and the folders around the running program.
ExifToolCandidates iter_exiftool_candidates();

// A match of `pattern` anchored at the start of `text` (absent counts as empty), or nothing.
std::optional<QRegularExpressionMatch> re_match(
    const QRegularExpression &pattern, const std::optional<QString> &text);

// Seconds allowed for availability try number `candidate_index` (from 0).
int exiftool_check_timeout_seconds(int candidate_index, bool has_explicit_setting);

// The message that ends an operation when no ExifTool can be found.
QString exiftool_not_found_message(OsPlatform platform = current_platform());

// The argument-file content for a list of paths: one path per line in the platform's form and
// line end. A path that the file's line rules would alter or split (a line break inside, leading
// blanks or '#') is written as an escaped C string, and a relative path that starts with '-' gets
// "./" so it is never read as an option.
QByteArray exiftool_argument_file_bytes(const QStringList &paths, OsPlatform platform = current_platform());

struct ParsedCaptureTime {
    LocalDateTime value; // after the offset
};

struct MediaMetadataResult {
    QList<FileInfo> records; // in the order of the CSV rows, batch after batch
    QSet<QString> processed_paths; // file_path of every record
};

class ExifToolClient
{
public:
    ExifToolClient();
    ~ExifToolClient(); // ends the session's processes, if any
    ExifToolClient(const ExifToolClient &) = delete;
    ExifToolClient &operator=(const ExifToolClient &) = delete;

    // The command that passed the last availability check as it was tried, and its version output.
    QString exiftool_path;
    QString exiftool_version;

    // Batches read at once: 0 picks two (fewer on a one-core machine), 1 reads one after another.
    int parallel_batches = 0;
    // When above 0, replaces the per-batch time-out worked out from the number of files.
    int batch_timeout_seconds = 0;
    // Memory and time per file allowed to each ExifTool process of the passes.
    ExifToolLimits limits = exiftool_limits_setting();
    // The files ExifTool failed on (it ran out of time or memory, or ended without an answer), even
    // alone, with the reason in English; both passes leave them out from then on.
    QHash<QString, QString> failed_files; // path as requested -> reason
    // When set, both passes hand it each row read for a requested file (the metadata cache keeps them).
    ExifToolRowCallback on_row;

    // While a session is open, batches go to ExifTool processes kept running between them
    // ("-stay_open"), one per side-by-side batch, so a run pays ExifTool's start-up once per
    // process instead of once per batch; end_session() ends them. Without a session every batch
    // starts a process of its own.
    void begin_session();
    void end_session();

    // Tries every candidate that exists with "-ver"; the first that exits with 0 wins. The bare
    // name is looked up in PATH's folders here. A candidate others could have changed is refused
    // without being run, and noted in `refused_candidates` with the reason.
    bool check_available();
    struct RefusedCandidate {
        QString path;
        QString reason;
    };
    QList<RefusedCandidate> refused_candidates;

    // The executable every command starts with.
    QString exiftool_command() const;

    // Runs one command (no shell) with a time-out in whole seconds (0: none) and a cancel test asked
    // every 0.2 s; a cancelled child is asked to terminate, given 1 s, then killed. The child has
    // the memory limit of `limits`; a command with "-progress" is stopped as timed out once one
    // file takes longer than its time per file.
    ExifToolRunOutcome _run_exiftool_capture(const QStringList &cmd, int timeout_seconds,
        const ExifToolCancelCallback &cancel, const ExifToolLimits &limits = {}) const;

    static QString decode_exiftool_bytes(const QByteArray &data);
    static bool is_stderr_summary(const QString &text);
    static QString _normalize_exiftool_error_text(const QString &text, const QStringList &files = {});

    // Reads every file in batches. A cancel gives an empty result, even after batches were read.
    MediaMetadataResult get_media_metadata(const QStringList &files, int tz_offset_minutes, int progress_from,
        int progress_to, const ExifToolEventCallback &on_event, const ExifToolProgressCallback &on_progress,
        const ExifToolCancelCallback &cancel);

    // What a main-pass row says, its capture time moved by the offset; nothing when no capture time
    // parses (a date that does not is told through `on_event`).
    std::optional<MetadataFacts> row_facts(const QString &file_path, const CsvRow &row, int tz_offset_minutes,
        const ExifToolEventCallback &on_event) const;
    std::optional<FileInfo> process_metadata_row(const QString &file_path, const CsvRow &row,
        int tz_offset_minutes, const ExifToolEventCallback &on_event) const;

    static std::optional<ParsedCaptureTime> parse_date_time_with_tz(const QString &text,
        int tz_offset_minutes, const std::optional<QString> &file_path,
        const ExifToolEventCallback &on_event);

    static QString parse_video_duration(const CsvRow &row, const ExifToolEventCallback &on_event);

    // The narrower second pass for files without a record. Appends to `records`, passing over files
    // that already have one there; what was appended stays when cancelled.
    void process_fallback_files(const QStringList &files, QList<FileInfo> &records, int tz_offset_minutes,
        int progress_from, int progress_to, const ExifToolEventCallback &on_event,
        const ExifToolProgressCallback &on_progress, const ExifToolCancelCallback &cancel);

    // `on_event` for the reading of one file, that lets through a warning about its date only the
    // first time: both passes, and the cache before them, would otherwise say it up to three times.
    ExifToolEventCallback date_warning_once(const QString &file, const ExifToolEventCallback &on_event);

    // The capture-time text a fallback row offers, if any.
    static std::optional<QString> fallback_capture_time_text(const CsvRow &row);
    // The record a fallback row gives for a file, if it offers a capture time that parses.
    static std::optional<FileInfo> fallback_record(
        const QString &file, const CsvRow &row, int tz_offset_minutes, const ExifToolEventCallback &on_event);

private:
    int batch_parallelism(int batch_count) const;
    // Notes files ExifTool failed on even alone, and says so for each.
    void give_up_files(
        const QList<std::pair<QString, QString>> &files, const ExifToolEventCallback &on_event);
    int batch_timeout(const ExifToolBatchPlan &plan) const;
    // The session's processes made ready for `processes` side-by-side batches; nothing without a
    // session or when ExifTool cannot stay open. `cancelled` is set when a stop came meanwhile.
    ExifToolSession *ready_session(int processes, const ExifToolEventCallback &on_event,
        const ExifToolCancelCallback &cancel, bool &cancelled);

    bool m_keep_running = false;
    QSet<QString> m_date_warned; // files whose date warning was given
    std::unique_ptr<ExifToolSession> m_session;
};
