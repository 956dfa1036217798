/*
 * Asks for files and folders through a replacement function when one is set, and through Qt's
 * static dialogs otherwise. Each question tests its function at the moment of the call, so a
 * replacement can be set or cleared between calls.
 */
#include "dialogs/file_dialogs.h"

#include <QFileDialog>

FileDialogs::FileDialogs(QWidget *parent)
    : m_parent(parent)
{
}

QString FileDialogs::ask_folder(const QString &title, const QString &start_dir) const
{
    if (folder_dialog)
        return folder_dialog(title, start_dir);
    return QFileDialog::getExistingDirectory(m_parent, title, start_dir);
}

QStringList FileDialogs::ask_open_files(
    const QString &title, const QString &start_dir, const QString &filters) const
{
    if (open_files_dialog)
        return open_files_dialog(title, start_dir, filters);
    return QFileDialog::getOpenFileNames(m_parent, title, start_dir, filters);
}

QString FileDialogs::ask_open_file(
    const QString &title, const QString &start_dir, const QString &filters) const
{
    if (open_file_dialog)
        return open_file_dialog(title, start_dir, filters);
    return QFileDialog::getOpenFileName(m_parent, title, start_dir, filters);
}

FileDialogs::SaveAnswer FileDialogs::ask_save_file(
    const QString &title, const QString &proposed_path, const QString &filters) const
{
    if (save_file_dialog)
        return save_file_dialog(title, proposed_path, filters);
    SaveAnswer answer;
    // Qt writes the picked filter into selected_filter, which the caller can use to settle the
    // extension when the typed name has none. On cancel the path is empty.
    answer.path
        = QFileDialog::getSaveFileName(m_parent, title, proposed_path, filters, &answer.selected_filter);
    return answer;
}
