#pragma once

#include "cache/metadata_cache.h"
#include "metadata/exiftool_client.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <future>

// Both metadata passes with the cache in front: a file whose entry still matches is answered from
// the cache, stills the native reader is sure of are read in-process (when that is on), the rest go
// to ExifTool, and what was read is stored under the reader that read it. The offset is applied
// after the cache, so the records are the ones ExifTool alone would give. Without a cache (or once
// it fails) every file is read again. ExifTool's availability is checked only once a file needs it.
class CachedMetadataReader
{
public:
    CachedMetadataReader(ExifToolClient &client, MetadataCache *cache);
    ~CachedMetadataReader();
    CachedMetadataReader(const CachedMetadataReader &) = delete;
    CachedMetadataReader &operator=(const CachedMetadataReader &) = delete;

    // ExifTool's version, when the caller checked it; otherwise the reader checks ExifTool itself
    // once a file needs it. Until then no ExifTool entry is taken from the cache.
    void set_exiftool_version(const QString &version);

    // Reads JPEG stills in-process where the native reader is sure to agree with ExifTool (off by
    // default; the setting "Read photos with ExifTool only" keeps it off).
    void set_native_stills(bool on) { m_native = on; }

    // Starts ExifTool's check on a thread of its own, once; reading waits for it when a file
    // needs ExifTool.
    void start_exiftool_check();
    // True when ExifTool's check ran (or a version was given) and found none.
    bool exiftool_missing() const { return m_exiftool_missing; }
    // True when ExifTool's check has run to its end (or a version was given).
    bool exiftool_checked() const { return m_check_started && !m_check.valid(); }

    // Looks the files up ahead, beside ExifTool's check; get_media_metadata() takes these answers
    // when it is given the same files, and decides then which readers' entries count.
    void look_up_ahead(const QStringList &files);

    MediaMetadataResult get_media_metadata(const QStringList &files, int tz_offset_minutes, int progress_from,
        int progress_to, const ExifToolEventCallback &on_event, const ExifToolProgressCallback &on_progress,
        const ExifToolCancelCallback &cancel);

    void process_fallback_files(const QStringList &files, QList<FileInfo> &records, int tz_offset_minutes,
        int progress_from, int progress_to, const ExifToolEventCallback &on_event,
        const ExifToolProgressCallback &on_progress, const ExifToolCancelCallback &cancel);

    // Files of the main pass answered from the cache, sent to ExifTool, and read natively.
    qsizetype cached_count() const { return m_cached_count; }
    qsizetype read_count() const { return m_read_count; }
    qsizetype native_count() const { return m_native_count; }

    // Once both passes are done, the identities taken of the files before they were read (when
    // the cache was used), by path, for the files whose path itself is that regular file (no
    // link): whoever stats these files next can take them instead. The reader keeps none. A still
    // read natively is not among them: its record carries its identity (device and inode).
    QHash<QString, FileStamp> take_own_identities();

    // What an entry is valid for besides the file itself: ExifTool's version and the tags and
    // options both passes ask for, so a change to either reads every file again.
    static QString reader_key(const QString &exiftool_version);

private:
    bool cache_usable() const;
    // Waits for ExifTool's check (starting it when needed); false when there is no ExifTool. The
    // candidates the check refused are told once, as details.
    bool ensure_exiftool(const ExifToolEventCallback &on_event);
    // Reads `files` natively; appends the records it is sure of and gives the files it defers.
    QStringList read_natively(const QStringList &files, int tz_offset_minutes, MediaMetadataResult &result,
        const ExifToolEventCallback &on_event, const ExifToolCancelCallback &cancel);
    // Each file's identity now, noted for the entries stored after it is read; a file noted
    // already keeps its identity.
    QList<std::pair<QString, FileStamp>> take_identities(const QStringList &files);
    // The cache's answers for `files`. Only the files the cache holds an entry for are stamped
    // here: the others are stamped right before they are read, so a folder never seen costs no
    // look at each file before its read.
    QHash<QString, CachedMetadata> look_up(const QStringList &files);

    ExifToolClient &m_client;
    MetadataCache *m_cache;
    QString m_reader;
    // Per path (as requested) of this run: the identity taken before reading, and what was read.
    QHash<QString, FileStamp> m_identities;
    // The files of m_identities whose path is a link (their stamp is the target's).
    QSet<QString> m_not_own;
    // The cached fallback rows of the files answered from the cache, for the fallback pass.
    QHash<QString, CachedRow> m_fallbacks;
    // The answers of look_up_ahead(), for the files it was given, and the reader they are for.
    QStringList m_ahead_files;
    QHash<QString, CachedMetadata> m_ahead_hits;
    // The texts the records repeat, shared as each record is made: a million records never hold
    // a million copies of a capture day.
    SharedTexts m_shared;
    qsizetype m_cached_count = 0;
    qsizetype m_read_count = 0;
    qsizetype m_native_count = 0;
    bool m_native = false;
    std::future<bool> m_check;
    bool m_check_started = false;
    bool m_exiftool_missing = false;
};
