#pragma once

#include "records/format_filter.h"

#include <QString>
#include <QStringList>
#include <QThread>

// Lists one folder for the file list panel on a thread of its own: the listing's lines under a
// header that counts the sidecars and the files a rename would leave alone. The result carries the
// request's number, so the window drops the result of a scan that was replaced meanwhile; an
// interrupted scan reports nothing.
class FileListWorker final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListWorker)

public:
    FileListWorker(const QString &folder, FormatFilter format_filter, const QString &header,
        const QString &empty_hint, int request_id, QObject *parent = nullptr);

signals:
    void result_ready(
        const QString &header, const QStringList &entries, const QString &empty_hint, int request_id);

protected:
    void run() override;

private:
    const QString m_folder;
    const FormatFilter m_format_filter;
    const QString m_header;
    const QString m_empty_hint;
    const int m_request_id;
};
