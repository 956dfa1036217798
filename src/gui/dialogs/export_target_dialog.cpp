/*
 * Finds where an exported list goes: first a start folder that exists, then a target path and
 * format worked out from the save dialog's answer. The typed name and the picked filter both shape
 * the target, so the returned path can differ from the one the dialog showed, and callers must
 * write to the returned one.
 */
#include "dialogs/export_target_dialog.h"
#include "records/log_event.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

QString preview_list_start_folder(const QString &last_saved_in)
{
    // The remembered folder may have been deleted or its drive detached since the last save, so it
    // is checked again on each call.
    if (!last_saved_in.isEmpty() && QFileInfo(last_saved_in).isDir())
        return last_saved_in;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

std::optional<PreviewExportTarget> ask_export_target(
    const FileDialogs &dialogs, QWidget *parent, const QString &folder, const QString &prefix)
{
    const QString stamp = QDateTime::currentDateTime().toString(QString::fromLatin1(FILE_NAME_TIME_FORMAT));
    const QString proposed = QDir(folder).filePath(QStringLiteral("%1_%2.csv").arg(prefix, stamp));
    const FileDialogs::SaveAnswer answer
        = dialogs.ask_save_file(QCoreApplication::translate("ExportTargetDialog", "Save list"), proposed,
            QCoreApplication::translate("ExportTargetDialog", "CSV Files (*.csv);;Text Files (*.txt)"));
    if (answer.path.isEmpty())
        return std::nullopt;
    const PreviewExportTarget target = preview_export_target(answer.path, answer.selected_filter);
    if (target.path != answer.path && QFileInfo::exists(target.path)) {
        // No is the default button, so pressing Enter by habit keeps the existing file.
        const auto reply
            = QMessageBox::question(parent, QCoreApplication::translate("ExportTargetDialog", "Notice"),
                QCoreApplication::translate("ExportTargetDialog", "%1 already exists. Replace it?")
                    .arg(QFileInfo(target.path).fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (reply != QMessageBox::Yes)
            return std::nullopt;
    }
    return target;
}
