/*
 * Scans one folder on a thread of its own and sends the lines back through a signal, under the
 * header it extends. The constructor only stores the request; nothing is read until the thread
 * starts. The request number goes out unchanged with the result.
 */
#include "panels/file_list_worker.h"

#include "selection/file_list_scanner.h"

#include <QCoreApplication>

#include <exception>

FileListWorker::FileListWorker(const QString &folder, FormatFilter format_filter, const QString &header,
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
    FolderListing listing;
    try {
        listing
            = list_folder_entries(m_folder, m_format_filter, [this] { return isInterruptionRequested(); });
    } catch (const std::exception &) {
        // A scan that throws a standard exception counts as an empty listing, so the receiver
        // still gets an answer.
        listing = FolderListing();
    }
    if (isInterruptionRequested())
        return;
    // The files a rename would leave alone are counted under the folder, one line per reason.
    QString header = m_header;
    if (listing.sidecar_count > 0)
        header += u'\n'
            + QCoreApplication::translate(
                "FileList", "Sidecars renamed with these files: %n", nullptr, listing.sidecar_count);
    for (const QString &line : skipped_count_lines(listing.skipped))
        header += u'\n' + line;
    emit result_ready(header, listing.lines, m_empty_hint, m_request_id);
}
