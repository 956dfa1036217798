#pragma once

#include "records/app_types.h"
#include "selection/sidecar_files.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Turns the sorted, deduplicated records of a run into numbered rename operations, day by day; the
// sidecars of a renamed file follow it, each in a step of its own right after the file's step.
// Reads the disk only to see whether a source still exists (and which file it is), which sidecars a
// folder holds and how long a name its folder holds; renames nothing. A file whose new name would be
// too long keeps its name and is listed in the plan's skipped files.
class RenamePlanner
{
public:
    using LogCallback = std::function<void(const QString &)>;
    using StopTest = std::function<bool()>;
    using PathNormaliser = std::function<QString(const QString &)>;
    // (record, daily index) -> new file name without folder
    using NameBuilder = std::function<QString(const FileInfo &, long long)>;

    RenamePlanner(LogCallback log_cb, StopTest stop_test, PathNormaliser norm_path);

    // Absent when a stop was requested.
    std::optional<RenamePlan> build_ops(const FileInfoList &unique_files_with_metadata, int daily_index_digits,
                                        const NameBuilder &generate_new_filename);

private:
    bool stop_requested() const { return m_stop_test && m_stop_test(); }
    void log(const QString &line) const;
    bool plan_day(QList<FileInfoList> &real_units, QList<FileInfoList> &folder_units, int digits,
                  const NameBuilder &generate_new_filename, QList<RenameOp> &ops);
    bool plan_member(const FileInfo &record, long long index, const QString &index_text,
                     const NameBuilder &generate_new_filename, QList<RenameOp> &ops);

    LogCallback m_log_cb;
    StopTest m_stop_test;
    PathNormaliser m_norm_path;
    // The index texts of the plan being built, by index (the width is the same for the whole plan).
    QHash<long long, QString> m_index_texts;
    SkippedEntries m_skipped;
    QString m_limit_folder;
    qsizetype m_name_limit = 255;
    SidecarFinder m_sidecars; // fresh for every plan
    int m_sidecar_steps = 0;
};

// The reason a file whose new name would not fit the file system keeps its name.
extern const QString kNameTooLong;
// The longest file name, in bytes, the file system of a folder holds (pathconf), 255 when unknown.
qsizetype longest_name_bytes(const QString &folder);
