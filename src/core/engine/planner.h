#pragma once

#include "engine/safe_rename.h"
#include "records/app_types.h"
#include "selection/sidecar_files.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// Turns the sorted, deduplicated records of a run into numbered rename operations, day by day; the
// sidecars of a renamed file follow it, each in a step of its own right after the file's step.
// Reads the disk only to see whether a source still exists (and which file it is), which sidecars a
// folder holds, how long a name its folder holds and whether a target is taken by a file outside
// the plan; renames nothing. A unit (a file alone, a Live Photo's still and video, a raw file and
// its still, each with its sidecars) whose new names would not all fit keeps its names and is
// listed in the plan's skipped files. A file whose name, or a sidecar's, is taken moves with its
// sidecars to the first "__DUP" name free for all of them, so the plan shows the names the run uses.
class RenamePlanner
{
public:
    using LogCallback = LogSink;
    using StopTest = std::function<bool()>;
    using PathNormaliser = std::function<QString(const QString &)>;
    // (record, daily index) -> new file name without folder
    using NameBuilder = std::function<QString(const FileInfo &, long long)>;
    // (taken target, reserved normalised paths) -> free name, or absent
    using ConflictResolver = std::function<std::optional<QString>(const QString &, const QSet<QString> &)>;

    RenamePlanner(LogCallback log_cb, StopTest stop_test, PathNormaliser norm_path,
        ConflictResolver resolve_conflict = {});

    // Folder listings a scan made (see MediaFileScan::sidecar_listings), used by the next plan
    // instead of reading those folders again for sidecars.
    void use_sidecar_listings(QHash<QString, QStringList> listings)
    {
        m_sidecar_listings = std::move(listings);
    }
    void add_sidecar_listings(const QHash<QString, QStringList> &listings) { m_sidecar_listings.insert(listings); }

    // Absent when a stop was requested.
    std::optional<RenamePlan> build_ops(const FileInfoList &unique_files_with_metadata, int daily_index_digits,
                                        const NameBuilder &generate_new_filename);

private:
    bool stop_requested() const { return m_stop_test && m_stop_test(); }
    void log(const LogEvent &event) const;
    bool plan_day(const QString &day, QList<FileInfoList> &real_units, QList<FileInfoList> &folder_units,
        int digits, const NameBuilder &generate_new_filename, RenamePlan &plan);
    // The steps of one unit, or none when a name of it would not fit (the unit is then skipped).
    bool plan_unit(const FileInfoList &unit, long long index, const QString &index_text,
        const NameBuilder &generate_new_filename, QList<RenameOp> &ops);
    // The steps of one member into `ops`; the names too long for its folder into `too_long`.
    void plan_member(const FileInfo &record, long long index, const QString &index_text,
        const NameBuilder &generate_new_filename, QList<RenameOp> &ops, QStringList &too_long);
    bool fits(const QString &folder, const QString &name);
    void skip_unit(const QList<RenameOp> &unit_ops, const QStringList &too_long);
    // Gives each file whose target, or a sidecar's, is taken outside the plan a free "__DUP" name.
    void settle_taken_targets(QList<RenameOp> &ops);

    LogCallback m_log_cb;
    StopTest m_stop_test;
    PathNormaliser m_norm_path;
    ConflictResolver m_resolve_conflict;
    // The index texts of the plan being built, by index (the width is the same for the whole plan).
    QHash<long long, QString> m_index_texts;
    SkippedEntries m_skipped;
    QString m_limit_folder;
    qsizetype m_name_limit = 255;
    SidecarFinder m_sidecars; // fresh for every plan
    QHash<QString, QStringList> m_sidecar_listings;
};

// The reason a file whose new name would not fit the file system keeps its name.
extern const QString kNameTooLong;
// The reason the other files of such a unit (its Live Photo's video, its sidecars) keep theirs.
extern const QString kUnitNameTooLong;
// The longest file name, in bytes, the file system of a folder holds (pathconf), 255 when unknown.
qsizetype longest_name_bytes(const QString &folder);
