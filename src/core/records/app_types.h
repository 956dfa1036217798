#pragma once

#include "records/local_date_time.h"
#include "records/log_event.h"
#include "records/skipped_file.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

struct MediaMetadata {
    QString file_path;
    QString date_time; // YYYY-MM-DD_HH.MM.SS, after the configured offset
    LocalDateTime sortable_date_time;
    QString date_only; // YYYYMMDD
    QString city_name;
    bool is_panorama = false;
    QString video_duration; // HHMMSS or empty
    QString make;
    // The device and inode of the file itself as its metadata was read (both zero: not taken, or
    // the path is a link).
    quint64 device = 0;
    quint64 inode = 0;
};

// The per-file record. One object per file travels through sorting, live-photo pairing, planning,
// preview and the plan cache; pairing marks IsLivePhoto on the shared object.
struct FileInfo {
    QString File;
    QString DateTime; // YYYY-MM-DD_HH.MM.SS, or YYYY-MM-DD alone for a folder-dated record
    LocalDateTime SortableDateTime;
    QString DateOnly; // YYYYMMDD
    QString CityName;
    QString VideoDuration;
    QString Make;
    // The device and inode of the file itself as its metadata was read (both zero: not known): the
    // plan takes them instead of a look at the disk.
    quint64 Device = 0;
    quint64 Inode = 0;
    // The flags side by side: a library holds a million records, and each gap costs a word.
    bool IsPanorama = false;
    bool IsFolderDateFallback = false;
    bool IsLivePhoto = false;
};

using FileInfoPtr = std::shared_ptr<FileInfo>;
using FileInfoList = QList<FileInfoPtr>;

FileInfoPtr file_info_from_metadata(const MediaMetadata &metadata);

// Texts that many records repeat (a capture day, a folder's Event/Location label, a camera make, a
// video length) held once and shared by every record that carries them. A capture second repeats
// only in a burst or a Live Photo's pair, so only the latest ones are kept to be shared.
class SharedTexts
{
public:
    void share(MediaMetadata &record);
    void share(FileInfo &record);

private:
    static void share(QSet<QString> &texts, QString &text);
    QSet<QString> m_texts;
    QSet<QString> m_recent_times;
};

struct RenameOp {
    QString id; // normalised source path at planning time
    QString index_string;
    QString src;
    QString dst;
    // The device and inode of the file that was planned for (both zero when not known): the step is
    // made only on that file.
    quint64 src_device = 0;
    quint64 src_inode = 0;
    // The id of the step this one follows (a sidecar after its media file), or empty. Such a step
    // runs only once that step has renamed its file, and its target, which begins with the stem
    // planned for that step, takes the stem that step really got ("__DUP1" included).
    QString follows = {};
    // The id of the first step of its unit (a Live Photo's still and video, a raw file and its
    // still, each with its sidecars), or empty for a file alone with its sidecars. A stop never
    // falls between the steps of one unit.
    QString unit = {};
};

// A file left as it is, with the reason ("name too long for the file system", ...).
using SkippedEntry = SkippedFile;
using SkippedEntries = SkippedFiles;

// A day whose highest index needs more digits than the plan gives indices: its names no longer sort
// in capture order ("___1000___" sorts before "___999___").
struct IndexOverflow {
    QString day; // YYYY-MM-DD
    long long highest_index = 0;
    int digits_needed = 0;

    friend bool operator==(const IndexOverflow &, const IndexOverflow &) = default;
};

struct RenamePlan {
    QList<RenameOp> ops;
    QList<IndexOverflow> index_overflows;
    int total_files = 0;
    int no_action_count = 0;
    SkippedEntries skipped; // files that keep their names although the plan would rename them
    // The shot of every record that shares its index with others (a Live Photo's still and video, a
    // raw file and its still), shots numbered in plan order; a file alone is not listed.
    QHash<const FileInfo *, int> shot_of;
};

// A rename step as it travels between the worker, the window and an undo run: (old path, new path).
using ActionPair = std::pair<QString, QString>;
using ActionList = QList<ActionPair>;

struct RollbackStats {
    bool ok = true;
    int undone = 0;
    int skipped = 0;
    int errors = 0;
    // Files a rollback could not give their old names back, each "path (reason)".
    QStringList left_renamed;
};
