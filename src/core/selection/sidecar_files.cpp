/*
 * Pairs each sidecar in a folder with at most one media file and answers from that pairing. A
 * folder's names come either from take_listing or, on the first question about it, from the disk;
 * both go through sidecars_by_media, and the result is kept in m_folders under the normalised
 * path. A listing has to be handed over before sidecars_of asks about its folder to spare the
 * reading. Kept pairings are not refreshed when files change later.
 */
#include "selection/sidecar_files.h"

#include "naming/rules.h"
#include "selection/file_list_scanner.h"
#include "selection/media_formats.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <tuple>

namespace {

// Which media file a stem-form sidecar prefers when several share its stem (lower ranks first).
int owner_rank(const QString &media_name, const QString &sidecar_extension)
{
    // For ".xmp" the ranks are raw 1, still 2, video 3; for ".thm" and ".srt" a video gets 0 and
    // so comes before the raw file.
    const QString extension = media_extension_of(media_name);
    const bool video_first
        = sidecar_extension == QLatin1String(".thm") || sidecar_extension == QLatin1String(".srt");
    if (get_raw_extensions().contains(extension))
        return 1;
    if (get_video_extensions().contains(extension))
        return video_first ? 0 : 3;
    return 2;
}

} // namespace

// The reference points into m_folders, so it holds only until the next insert; sidecars_of copies
// what it needs at once.
const SidecarFinder::Folder &SidecarFinder::folder(const QString &path)
{
    const QString key = naming::norm_path(path);
    auto found = m_folders.constFind(key);
    if (found != m_folders.constEnd())
        return *found;

    // A bare file name has an empty parent path, which stands for the current folder.
    QDir dir(path.isEmpty() ? QStringLiteral(".") : path);
    QStringList names;
    for (const QString &name : dir.entryList(QDir::Files | QDir::System, QDir::Name)) {
        // A name that is not valid UTF-8 comes back with replacement characters and names no file.
        if (name.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(dir.filePath(name)))
            continue;
        names.append(name);
    }
    return *m_folders.insert(key, sidecars_by_media(names));
}

void SidecarFinder::take_listing(const QString &folder, QStringList names)
{
    // Sidecars are later appended in the order of the names, so sorting here gives sidecars_of its
    // name order. An empty list is stored too, and that also keeps folder() from reading the disk.
    std::sort(names.begin(), names.end());
    m_folders.insert(naming::norm_path(folder), sidecars_by_media(names));
}

SidecarFinder::Folder SidecarFinder::sidecars_by_media(const QStringList &names)
{
    QStringList media;
    QStringList sidecars;
    for (const QString &name : names) {
        const QString extension = media_extension_of(name);
        if (get_supported_extensions().contains(extension))
            media.append(name);
        else if (get_sidecar_extensions().contains(extension))
            sidecars.append(name);
    }

    Folder result;
    // Without sidecars the result stays empty and the lookup tables are not built.
    if (!sidecars.isEmpty()) {
        QHash<QString, QStringList> media_by_name;
        QHash<QString, QStringList> media_by_stem;
        for (const QString &name : std::as_const(media)) {
            media_by_name[name.toCaseFolded()].append(name);
            media_by_stem[naming::split_ext(name).first.toCaseFolded()].append(name);
        }
        for (const QString &sidecar : std::as_const(sidecars)) {
            // Plain names rather than a structured binding: the lambdas below capture them.
            const std::pair<QString, QString> split = naming::split_ext(sidecar);
            const QString &stem = split.first;
            const QString extension = split.second.toLower();
            // Exact letter case first, then name order, so the choice never depends on the listing.
            const auto best = [&](const QStringList &candidates, bool by_name) {
                // Tuples compare left to right and false sorts before true. For "DSC_0042.xmp"
                // beside "DSC_0042.JPG" and "DSC_0042.NEF" the ranks are 2 and 1, so the NEF wins;
                // letter case and name only settle equal ranks.
                const auto key = [&](const QString &name) {
                    const QString part = by_name ? name : naming::split_ext(name).first;
                    return std::make_tuple(by_name ? 0 : owner_rank(name, extension), part != stem, name);
                };
                // The result is dereferenced, so candidates must not be empty; both callers check
                // that first.
                return *std::min_element(candidates.begin(), candidates.end(),
                    [&](const QString &a, const QString &b) { return key(a) < key(b); });
            };
            QString owner;
            // The whole-name form is tried first and for ".xmp" alone: "DSC_0042.NEF.xmp" has the
            // stem "DSC_0042.NEF", which is a media name. "clip.mp4.srt" does not match "clip.mp4"
            // this way.
            if (extension == QLatin1String(".xmp")) {
                const QStringList whole = media_by_name.value(stem.toCaseFolded());
                if (!whole.isEmpty())
                    owner = best(whole, true);
            }
            if (owner.isEmpty()) {
                const QStringList by_stem = media_by_stem.value(stem.toCaseFolded());
                if (!by_stem.isEmpty())
                    owner = best(by_stem, false);
            }
            // A sidecar that fits no media file is left out.
            if (!owner.isEmpty())
                result[owner].append(sidecar);
        }
    }
    return result;
}

QStringList SidecarFinder::sidecars_of(const QString &media_path)
{
    const QString parent = naming::parent_path(media_path);
    // This lookup uses the file name's exact letter case; case is ignored only when sidecars are
    // paired. A media file without sidecars gives an empty list.
    const QStringList names = folder(parent).value(naming::base_name(media_path));
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : names)
        paths.append(naming::join_path(parent, name));
    return paths;
}

QString sidecar_new_name(
    const QString &sidecar_name, const QString &media_name, const QString &new_media_name)
{
    const auto [stem, extension] = naming::split_ext(sidecar_name);
    // With "DSC_0042.NEF" becoming "Trip_1.NEF", "DSC_0042.NEF.xmp" becomes "Trip_1.NEF.xmp" here,
    // while "DSC_0042.xmp" falls through to "Trip_1.xmp".
    if (stem.compare(media_name, Qt::CaseInsensitive) == 0)
        return new_media_name + extension;
    return naming::split_ext(new_media_name).first + extension;
}
