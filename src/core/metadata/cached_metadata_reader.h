#pragma once

#include "cache/metadata_cache.h"
#include "metadata/exiftool_client.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Both metadata passes with the cache in front: a file whose entry still matches is answered from
// the cache, the rest go to ExifTool, and what ExifTool read is stored. The offset is applied after
// the cache, so the records are the ones ExifTool alone would give. Without a cache (or once it
// fails) every file goes to ExifTool.
class CachedMetadataReader
{
public:
    CachedMetadataReader(ExifToolClient &client, MetadataCache *cache);
    CachedMetadataReader(const CachedMetadataReader &) = delete;
    CachedMetadataReader &operator=(const CachedMetadataReader &) = delete;

    // ExifTool's version, once its check has run; until then nothing is taken from the cache.
    void set_exiftool_version(const QString &version);

    // Looks the files up ahead of ExifTool's check, taking the reader the cache was last used
    // with: starting ExifTool to learn its version costs about as much as all the lookups of a
    // folder, so the two run side by side. get_media_metadata() uses these answers only when the
    // version turns out to be that reader's; otherwise it looks the files up again.
    void look_up_ahead(const QStringList &files);

    MediaMetadataResult get_media_metadata(const QStringList &files, int tz_offset_minutes, int progress_from,
        int progress_to, const ExifToolEventCallback &on_event, const ExifToolProgressCallback &on_progress,
        const ExifToolCancelCallback &cancel);

    void process_fallback_files(const QStringList &files, QList<MediaMetadata> &records,
        int tz_offset_minutes, int progress_from, int progress_to, const ExifToolEventCallback &on_event,
        const ExifToolProgressCallback &on_progress, const ExifToolCancelCallback &cancel);

    // Files of the main pass answered from the cache, and files sent to ExifTool.
    qsizetype cached_count() const { return m_cached_count; }
    qsizetype read_count() const { return m_read_count; }

    // What an entry is valid for besides the file itself: ExifTool's version and the tags and
    // options both passes ask for, so a change to either reads every file again.
    static QString reader_key(const QString &exiftool_version);

private:
    bool cache_usable() const;
    // Each file's identity now, noted for the entries stored after ExifTool reads it.
    QList<std::pair<QString, FileStamp>> take_identities(const QStringList &files);

    ExifToolClient &m_client;
    MetadataCache *m_cache;
    QString m_reader;
    // Per path (as requested) of this run: the identity taken before reading, and what was read.
    QHash<QString, FileStamp> m_identities;
    // The cached fallback rows of the files answered from the cache, for the fallback pass.
    QHash<QString, CachedRow> m_fallbacks;
    // The answers of look_up_ahead(), for the files it was given, and the reader they are for.
    QStringList m_ahead_files;
    QHash<QString, CachedMetadata> m_ahead_hits;
    QString m_ahead_reader;
    qsizetype m_cached_count = 0;
    qsizetype m_read_count = 0;
};
