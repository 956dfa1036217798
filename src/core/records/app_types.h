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

// The record of one media file: what its metadata says, read once and then shared by reference
// through sorting, pairing, planning, the preview and its plan (pairing marks is_live_photo on the
// shared object). The capture time is held once, typed; its texts are made where they are shown or
// written into a name.
struct FileInfo {
    QString path;
    // After the configured offset. A file dated by its folder has the folder's day at midnight,
    // placed within it by a microsecond count so that such files keep their order.
    LocalDateTime capture_time;
    QString city_name; // the folder's Event/Location label
    QString video_duration; // HHMMSS, or empty
    // The camera, as the file names it (each empty when not given).
    QString make;
    QString model;
    QString serial;
    // The device and inode of the file itself as its metadata was read (both zero: not known, or the
    // path is a link): the plan takes them instead of a look at the disk.
    quint64 device = 0;
    quint64 inode = 0;
    // The flags side by side: a library holds a million records, and each gap costs a word.
    bool is_panorama = false;
    bool is_folder_date_fallback = false;
    bool is_live_photo = false;
};

using FileInfoPtr = std::shared_ptr<FileInfo>;
using FileInfoList = QList<FileInfoPtr>;

// The capture time as a name writes it: "YYYY-MM-DD_HH.MM.SS", or "YYYY-MM-DD" for a file dated by
// its folder.
QString name_date_time(const FileInfo &record);
// The capture day, "YYYYMMDD".
QString capture_day_text(const FileInfo &record);

// Texts that many records repeat (a folder's Event/Location label, a camera's make, model and serial
// number, a video length) held once and shared by every record that carries them.
class SharedTexts
{
public:
    void share(FileInfo &record);

private:
    static void share(QSet<QString> &texts, QString &text);
    QSet<QString> m_texts;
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
