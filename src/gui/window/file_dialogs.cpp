// The window's one way to its file and folder dialogs: a test's answer when a seam is set,
// Qt's dialog otherwise.
#include "window/media_renamer_app.h"

#include <QFileDialog>

// Qt's dialog returns an empty string when the person cancels, so a caller must take an empty
// answer as no choice.
QString MediaRenamerApp::ask_folder(const QString &title, const QString &start_dir)
{
    if (folder_dialog)
        return folder_dialog(title, start_dir);
    return QFileDialog::getExistingDirectory(this, title, start_dir);
}

// A cancelled Qt dialog gives an empty list here, not a list holding an empty string.
QStringList MediaRenamerApp::ask_open_files(
    const QString &title, const QString &start_dir, const QString &filters)
{
    if (open_files_dialog)
        return open_files_dialog(title, start_dir, filters);
    return QFileDialog::getOpenFileNames(this, title, start_dir, filters);
}

QString MediaRenamerApp::ask_open_file(const QString &title, const QString &start_dir, const QString &filters)
{
    if (open_file_dialog)
        return open_file_dialog(title, start_dir, filters);
    return QFileDialog::getOpenFileName(this, title, start_dir, filters);
}

MediaRenamerApp::SaveAnswer MediaRenamerApp::ask_save_file(
    const QString &title, const QString &proposed_path, const QString &filters)
{
    if (save_file_dialog)
        return save_file_dialog(title, proposed_path, filters);
    SaveAnswer answer;
    // Qt writes the chosen filter into the answer through the pointer, so path and filter come
    // back together; after a cancel the path is empty.
    answer.path = QFileDialog::getSaveFileName(this, title, proposed_path, filters, &answer.selected_filter);
    return answer;
}
