/*
 * Walks a folder tree with an explicit stack, collects the files whose extension passes the filter
 * and records apart what it has to leave out. On Unix names are handled as raw bytes, elsewhere
 * QDir supplies them; both walks fill one MediaFileScan, which a cancel leaves partial and marked.
 * list_folder_entries() turns a finished scan into counts, skipped entries and an indented tree.
 * For the tree it builds ScanNode objects from the paths, flags and sorts them, and only then
 * emits the lines, since emit_node() relies on both steps.
 */
#include "selection/file_list_scanner.h"

#include "naming/rules.h"
#include "selection/sidecar_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

const QString kFolderMarker = QStringLiteral("📁");
const QString kFileMarker = QStringLiteral("📄");

// One folder of the displayed tree. The root keeps an empty name, `children` does not own its
// nodes, and `shown` means nothing until mark_shown() has run.
struct ScanNode {
    QString name;
    QStringList files;
    QList<ScanNode *> children;
    bool shown = false;
};

void sort_case_folded(QStringList &names)
{
    // Comparing in lower case puts "a.jpg" before "B.jpg". Names that differ only in case compare
    // equal and keep the order of the scan.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
}

// Marks a node shown when it, or anything beneath it, holds files.
bool mark_shown(ScanNode *node)
{
    bool shown = !node->files.isEmpty();
    // The recursive call stands first in the condition on purpose: with `shown` first, the short
    // circuit would skip the remaining children and leave their flags false.
    for (ScanNode *child : node->children)
        shown = mark_shown(child) || shown;
    node->shown = shown;
    return shown;
}

// Emits depth first; returns false once cancelled (the lines so far stay).
bool emit_node(const ScanNode *node, int level, bool is_root, QStringList &lines, const std::function<bool()> &cancel)
{
    if (cancel && cancel())
        return false;
    // Files sit one level below their folder, except that the root has no line of its own. For
    // a/b/x.jpg, "a" is not indented, "b" gets two spaces and "x.jpg" four.
    const int file_level = is_root ? 0 : level + 1;
    if (!is_root)
        lines.append(QString(level * 2, u' ') + kFolderMarker + u' ' + node->name);
    for (const QString &file : node->files)
        lines.append(QString(file_level * 2, u' ') + kFileMarker + u' ' + file);

    QList<const ScanNode *> children;
    for (const ScanNode *child : node->children) {
        if (child->shown)
            children.append(child);
    }
    std::stable_sort(children.begin(), children.end(), [](const ScanNode *a, const ScanNode *b) {
        return a->name.toLower() < b->name.toLower();
    });
    // A child receives this node's file level, so its folder line aligns with the files listed
    // above it. A cancel seen in any child ends the whole walk.
    for (const ScanNode *child : children) {
        if (!emit_node(child, file_level, false, lines, cancel))
            return false;
    }
    return true;
}

// Length of the valid UTF-8 sequence at `i` (shortest form, no surrogates, at most U+10FFFF), or 0.
qsizetype utf8_sequence_length(const QByteArray &bytes, qsizetype i)
{
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes.at(k)); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 could only start an overlong form of ASCII, 80 to BF are continuation bytes, and
    // leads above F4 would pass U+10FFFF. These all end in the final branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // be a surrogate. F0 and F4 below narrow the range in the same way, against overlong forms
        // and values above U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test has to come first, since it keeps byte(i + 1) inside the array when a sequence
    // is cut off at the end.
    if (i + length > bytes.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (qsizetype k = i + 2; k < i + length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    }
    return length;
}

#ifdef Q_OS_UNIX
// A name the program can hold as a path text: decoding and encoding it again gives the same bytes.
bool nameable(const QByteArray &raw)
{
    return QFile::encodeName(QFile::decodeName(raw)) == raw;
}

// A folder still to be read. `raw` is what opendir() gets, so a folder whose name has no faithful
// text can still be entered.
struct RawFolder {
    QByteArray raw;
    QString text; // the path as text; meaningful only while `nameable`
    bool nameable = true;
};

// Made at its exact size: a library holds a million of these, and a text grown by appending keeps
// room it never uses.
QString child_text(const QString &folder, const QString &name)
{
    const bool separated = folder.endsWith(u'/');
    QString path;
    path.reserve(folder.size() + (separated ? 0 : 1) + name.size());
    path += folder;
    if (!separated)
        path += u'/';
    path += name;
    return path;
}

// Directory entries as bytes, so that a name which is not valid UTF-8 is seen as it is on disk.
void scan_raw(const QString &folder, const QSet<QString> &extensions, const std::function<bool()> &cancel,
              MediaFileScan &scan)
{
    std::vector<RawFolder> pending = {{QFile::encodeName(folder), folder, true}};
    while (!pending.empty()) {
        const RawFolder current = std::move(pending.back());
        pending.pop_back();
        if (cancel && cancel()) {
            scan.cancelled = true;
            return;
        }
        DIR *dir = ::opendir(current.raw.constData());
        if (!dir) {
            // Left out, but said so: a folder the program cannot read is not a folder without photos.
            const QString reason = qt_error_string(errno);
            scan.unreadable_folders.append(
                {current.nameable ? current.text : escape_invalid_utf8(current.raw), reason});
            continue;
        }
        std::vector<RawFolder> subfolders;
        // The names a sidecar search needs (media of any kind and sidecars), kept only when the
        // folder holds a sidecar.
        QStringList sidecar_names;
        bool holds_sidecar = false;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            struct stat info {};
            // Some file systems do not fill in d_type and report DT_UNKNOWN; the calls below then
            // ask for the type of the entry itself.
            bool is_dir = entry->d_type == DT_DIR;
            bool is_link = entry->d_type == DT_LNK;
            if (entry->d_type == DT_UNKNOWN && ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                is_link = S_ISLNK(info.st_mode);
            // This call follows links, unlike the one above, so a link to a folder counts as a
            // folder and a link to a file as a file. When the call fails, as for a link without a
            // target, the entry is handled as a file.
            if (is_link || entry->d_type == DT_UNKNOWN)
                is_dir = ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
            // One name that cannot be held as text affects everything beneath it, because each
            // full path contains it.
            const bool name_ok = current.nameable && nameable(name);
            const QString shown = name_ok ? QFile::decodeName(name) : escape_invalid_utf8(name);
            if (is_dir) {
                // Links to folders are not entered, so a link that points back up the tree cannot
                // make the walk endless.
                if (!is_link && !name.startsWith('.')) {
                    QByteArray raw = current.raw;
                    if (!raw.endsWith('/'))
                        raw += '/';
                    subfolders.push_back({raw + name, name_ok ? child_text(current.text, shown) : QString(), name_ok});
                }
                continue;
            }
            // Cancel is asked for every entry that is not a folder, so one huge folder does not
            // delay it. The open directory must be closed before this early return.
            if (cancel && cancel()) {
                ::closedir(dir);
                scan.cancelled = true;
                return;
            }
            if (name.startsWith('.'))
                continue;
            // The escaped form is examined too, so a media file with a broken name can be reported
            // and not silently dropped.
            const QString extension = media_extension_of(shown);
            if (name_ok && current.nameable) {
                const bool sidecar = get_sidecar_extensions().contains(extension);
                holds_sidecar = holds_sidecar || sidecar;
                // Tested against the full supported set and not the caller's `extensions`: a
                // photos-only scan still keeps the names of videos for the sidecar search.
                if (sidecar || get_supported_extensions().contains(extension))
                    sidecar_names.append(shown);
            }
            if (!extensions.contains(extension))
                continue;
            if (name_ok) {
                scan.files.append(child_text(current.text, shown));
            } else {
                QByteArray raw = current.raw;
                if (!raw.endsWith('/'))
                    raw += '/';
                scan.invalid_name_paths.append(escape_invalid_utf8(raw + name));
            }
        }
        ::closedir(dir);
        // Inserted even when the list is empty, which tells a folder read without sidecars from
        // one the walk could not read.
        if (current.nameable)
            scan.sidecar_listings.insert(current.text, holds_sidecar ? sidecar_names : QStringList());
        // The stack is popped from its end, so the subfolders go on in reverse: a, b are pushed as
        // b, a, and a is read next with all its contents before b.
        pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                       std::make_move_iterator(subfolders.rend()));
    }
}
#else
// Elsewhere names are UTF-16 and every one of them fits in a path text.
void scan_with_qdir(const QString &folder, const QSet<QString> &extensions, const std::function<bool()> &cancel,
                    MediaFileScan &scan)
{
    std::vector<QString> pending = {folder};
    while (!pending.empty()) {
        const QString current = pending.back();
        pending.pop_back();
        if (cancel && cancel()) {
            scan.cancelled = true;
            return;
        }
        // Checked beforehand because entryInfoList() only gives an empty list for a folder it
        // cannot read, which would look like a folder without files.
        if (!QFileInfo(current).isReadable()) {
            scan.unreadable_folders.append({ current, QString::fromLatin1(SKIP_REASON_PERMISSION_DENIED) });
            continue;
        }
        // Hidden and system entries are requested as well, so that is_hidden_name() alone decides
        // by the leading dot and not by a file attribute.
        const QFileInfoList entries = QDir(current).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        std::vector<QString> subfolders;
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            // isDir() follows links, so a linked folder reaches this branch and is left out by the
            // isSymLink() test.
            if (entry.isDir()) {
                if (!is_hidden_name(name) && !entry.isSymLink())
                    subfolders.push_back(entry.filePath());
                continue;
            }
            if (cancel && cancel()) {
                scan.cancelled = true;
                return;
            }
            if (!is_hidden_name(name) && extensions.contains(media_extension_of(name)))
                scan.files.append(entry.filePath());
        }
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
}
#endif

} // namespace

// Valid sequences are decoded and each other byte becomes \x with two hex digits: the bytes 41 FF
// 42 give A\xFFB.
QString escape_invalid_utf8(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = utf8_sequence_length(bytes, i);
        if (length == 0) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(bytes.at(i));
            text += QLatin1String("\\x");
            text += QLatin1Char(kHex[byte >> 4]);
            text += QLatin1Char(kHex[byte & 0xF]);
            // Moving on by a single byte lets decoding recover at once: in E2 41 the cut-off lead
            // is escaped and the 41 is still read as A.
            ++i;
        } else {
            text += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        }
    }
    return text;
}

// After a cancel the lists hold what was found so far, so callers must look at `cancelled` before
// using them as complete.
MediaFileScan scan_media_files(const QString &folder, const QSet<QString> &extensions,
                               const std::function<bool()> &cancel)
{
    MediaFileScan scan;
    if (folder.isEmpty())
        return scan;
#ifdef Q_OS_UNIX
    scan_raw(folder, extensions, cancel, scan);
#else
    scan_with_qdir(folder, extensions, cancel, scan);
#endif
    return scan;
}

QString media_extension_of(const QString &path)
{
    return naming::split_ext(naming::base_name(path)).second.toLower();
}

// An empty name counts as hidden, so it is never taken for a file.
bool is_hidden_name(const QString &name)
{
    return name.isEmpty() || name.startsWith(u'.');
}

// Works on the path text without touching the disk. Order and duplicates of the input are kept.
QStringList filter_files_by_format(const QStringList &paths, FormatFilter format_filter)
{
    const QSet<QString> &extensions = get_extensions_for_filter(format_filter);
    QStringList kept;
    for (const QString &path : paths) {
        if (!path.isEmpty() && extensions.contains(media_extension_of(path)))
            kept.append(path);
    }
    return kept;
}

QString unreadable_folder_reason(const QString &system_reason)
{
    return QStringLiteral("folder cannot be read: %1").arg(system_reason);
}

// Lists the files with invalid names first, then the folders that could not be read.
SkippedFiles skipped_entries(const MediaFileScan &scan)
{
    SkippedFiles skipped;
    skipped.reserve(scan.invalid_name_paths.size());
    for (const QString &path : scan.invalid_name_paths)
        skipped.append({path, QString::fromLatin1(SKIP_REASON_INVALID_NAME)});
    for (const auto &[folder, reason] : scan.unreadable_folders)
        skipped.append({folder, unreadable_folder_reason(reason)});
    return skipped;
}

FolderListing list_folder_entries(
    const QString &folder, FormatFilter format_filter, const std::function<bool()> &cancel)
{
    FolderListing listing;
    // A missing folder, or a path that names a file, gives an empty listing and no skipped entry.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return listing;
    const MediaFileScan scan = scan_media_files(folder, get_extensions_for_filter(format_filter), cancel);
    if (scan.cancelled)
        return listing;
    // Filled before the test for files, so a folder where everything was skipped still reports why
    // it looks empty.
    listing.skipped = skipped_entries(scan);
    if (scan.files.isEmpty())
        return listing;
    listing.media_count = int(scan.files.size());
    // The sidecars are counted from the names the walk read: no folder is read twice.
    SidecarFinder sidecars;
    for (auto it = scan.sidecar_listings.cbegin(); it != scan.sidecar_listings.cend(); ++it)
        sidecars.take_listing(it.key(), it.value());
    for (const QString &path : scan.files) {
        if (cancel && cancel())
            return FolderListing();
        listing.sidecar_count += int(sidecars.sidecars_of(path).size());
    }

    // The tree of the folders that hold files, built from the files' paths below `folder`.
    std::vector<std::unique_ptr<ScanNode>> storage;
    // `storage` owns the nodes. The map and the children hold plain pointers, which stay valid as
    // the vector grows because only the unique_ptr objects move. The empty key stands for the
    // root.
    storage.push_back(std::make_unique<ScanNode>());
    QHash<QString, ScanNode *> node_of = {{QString(), storage.back().get()}};
    // The slash is added only when absent: the root folder "/" would otherwise give "//", which
    // matches no path.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    const QDir root(folder);
    for (const QString &path : scan.files) {
        const QString relative = path.startsWith(prefix) ? path.mid(prefix.size()) : root.relativeFilePath(path);
        const qsizetype slash = relative.lastIndexOf(u'/');
        const QString parent = slash < 0 ? QString() : relative.left(slash);
        ScanNode *node = node_of.value(parent);
        if (!node) {
            // Make the missing folders from the top down.
            ScanNode *above = node_of.value(QString());
            qsizetype from = 0;
            // For the parent "a/b" the first round finds or makes "a", the second "a/b"; `from` is
            // then 4, past the size of 3, and the loop ends. An empty parent never gets here, as
            // the root is already in the map.
            while (from <= parent.size()) {
                qsizetype next = parent.indexOf(u'/', from);
                if (next < 0)
                    next = parent.size();
                const QString key = parent.left(next);
                ScanNode *child = node_of.value(key);
                if (!child) {
                    storage.push_back(std::make_unique<ScanNode>());
                    child = storage.back().get();
                    child->name = parent.mid(from, next - from);
                    above->children.append(child);
                    node_of.insert(key, child);
                }
                above = child;
                from = next + 1;
            }
            node = above;
        }
        node->files.append(relative.mid(slash + 1));
    }

    mark_shown(storage.front().get());
    // Each node is sorted once here, after all paths are placed, because emit_node() takes the
    // nodes as const and writes files in stored order.
    for (const auto &node : storage)
        sort_case_folded(node->files);
    // A half-written tree is not handed out: a cancel here drops the lines, while the counts and
    // the skipped entries remain.
    if (!emit_node(storage.front().get(), 0, true, listing.lines, cancel))
        listing.lines.clear();
    return listing;
}

QStringList build_folder_entries(
    const QString &folder, FormatFilter format_filter, const std::function<bool()> &cancel)
{
    // Does the full listing and keeps only its lines, so a caller that also needs the counts
    // should call list_folder_entries() once instead.
    return list_folder_entries(folder, format_filter, cancel).lines;
}
