#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Finds the sidecars of media files: files in the media file's folder named after its stem plus a
// sidecar extension ("DSC_0042.xmp"), or after its whole name plus ".xmp" ("DSC_0042.NEF.xmp"),
// letter case aside. A stem-form sidecar that fits several media files belongs to one of them: an
// ".xmp" or ".aae" to the raw file before the still and the video, a ".thm" or ".srt" to the video
// first. Each folder is read once.
class SidecarFinder
{
public:
    // Full paths of the sidecars that belong to `media_path`, in name order.
    QStringList sidecars_of(const QString &media_path);
    // Takes the names a scan read in `folder` (its media and sidecar files, any order; none for a
    // folder without sidecars), so that the folder is not read again.
    void take_listing(const QString &folder, QStringList names);

private:
    // media file name -> names of its sidecars
    using Folder = QHash<QString, QStringList>;
    const Folder &folder(const QString &path);
    // The sidecars of a folder's media files, from its names in name order.
    static Folder sidecars_by_media(const QStringList &names);

    QHash<QString, Folder> m_folders;
};

// The name a sidecar takes when its media file goes from `media_name` to `new_media_name`:
// "<new stem><extension>" for a sidecar named after the stem, "<new name><extension>" for one
// named after the whole name. The sidecar's own extension keeps its letter case.
QString sidecar_new_name(
    const QString &sidecar_name, const QString &media_name, const QString &new_media_name);
