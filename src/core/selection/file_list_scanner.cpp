#include "selection/file_list_scanner.h"

#include "naming/rules.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace {

const QString kFolderMarker = QStringLiteral("📁");
const QString kFileMarker = QStringLiteral("📄");

struct ScanNode {
    QString name;
    QStringList files;
    QList<ScanNode *> children;
    bool shown = false;
};

void sort_case_folded(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
}

// Marks a node shown when it, or anything beneath it, holds files.
bool mark_shown(ScanNode *node)
{
    bool shown = !node->files.isEmpty();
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
    for (const ScanNode *child : children) {
        if (!emit_node(child, file_level, false, lines, cancel))
            return false;
    }
    return true;
}

} // namespace

const QSet<QString> &get_photo_extensions()
{
    static const QSet<QString> set = {".bmp", ".gif", ".heic", ".heif", ".jpeg", ".jpg", ".png", ".tif", ".tiff"};
    return set;
}

const QSet<QString> &get_video_extensions()
{
    static const QSet<QString> set = {".avi", ".mkv", ".mov", ".mp4", ".mpeg", ".mpg", ".webm"};
    return set;
}

const QSet<QString> &get_supported_extensions()
{
    static const QSet<QString> set = get_photo_extensions() | get_video_extensions();
    return set;
}

const QSet<QString> &get_extensions_for_filter(const QString &format_filter)
{
    if (format_filter == QLatin1String("photo"))
        return get_photo_extensions();
    if (format_filter == QLatin1String("video"))
        return get_video_extensions();
    return get_supported_extensions();
}

QString media_extension_of(const QString &path)
{
    return ren_media_split_ext(ren_media_base_name(path)).second.toLower();
}

bool is_hidden_name(const QString &name)
{
    return name.isEmpty() || name.startsWith(u'.');
}

QStringList filter_files_by_format(const QStringList &paths, const QString &format_filter)
{
    const QSet<QString> &extensions = get_extensions_for_filter(format_filter);
    QStringList kept;
    for (const QString &path : paths) {
        if (!path.isEmpty() && extensions.contains(media_extension_of(path)))
            kept.append(path);
    }
    return kept;
}

QStringList build_folder_entries(const QString &folder, const QString &format_filter,
                                 const std::function<bool()> &cancel)
{
    const QFileInfo root_info(folder);
    if (folder.isEmpty() || !root_info.isDir())
        return {};
    const QSet<QString> &extensions = get_extensions_for_filter(format_filter);

    std::vector<std::unique_ptr<ScanNode>> storage;
    storage.push_back(std::make_unique<ScanNode>());
    ScanNode *root = storage.back().get();

    // Walk a folder before its subfolders; symbolic links to folders are listed but never entered.
    std::vector<std::pair<QString, ScanNode *>> pending = {{folder, root}};
    bool any_files = false;
    while (!pending.empty()) {
        const auto [path, node] = pending.back();
        pending.pop_back();
        if (cancel && cancel())
            return {};
        QDir dir(path);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        std::vector<std::pair<QString, ScanNode *>> subfolders;
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            if (entry.isDir()) {
                if (is_hidden_name(name))
                    continue;
                storage.push_back(std::make_unique<ScanNode>());
                ScanNode *child = storage.back().get();
                child->name = name;
                node->children.append(child);
                if (!entry.isSymLink())
                    subfolders.emplace_back(entry.filePath(), child);
                continue;
            }
            if (cancel && cancel())
                return {};
            if (is_hidden_name(name) || !extensions.contains(media_extension_of(name)))
                continue;
            node->files.append(name);
            any_files = true;
        }
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
    if (!any_files)
        return {};

    mark_shown(root);
    for (const auto &node : storage)
        sort_case_folded(node->files);
    QStringList lines;
    emit_node(root, 0, true, lines, cancel);
    return lines;
}

FileListWorker::FileListWorker(const QString &folder, const QString &format_filter, const QString &header,
                               const QString &empty_hint, int request_id, QObject *parent)
    : QThread(parent)
    , m_folder(folder)
    , m_format_filter(format_filter)
    , m_header(header)
    , m_empty_hint(empty_hint)
    , m_request_id(request_id)
{
}

void FileListWorker::run()
{
    QStringList entries;
    try {
        entries = build_folder_entries(m_folder, m_format_filter, [this] { return isInterruptionRequested(); });
    } catch (const std::exception &) {
        entries.clear();
    }
    if (isInterruptionRequested())
        return;
    emit result_ready(m_header, entries, m_empty_hint, m_request_id);
}
