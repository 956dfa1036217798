#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every file and folder dialog of the window opens through here. Tests set the std::function
// seams to answer a dialog without showing one; unset seams open Qt's dialogs over the parent.
// An empty answer means the dialog was cancelled.
class FileDialogs final
{
public:
    struct SaveAnswer {
        QString path;
        QString selected_filter;
    };

    explicit FileDialogs(QWidget *parent);

    std::function<QString(const QString &title, const QString &start_dir)> folder_dialog;
    std::function<QStringList(const QString &title, const QString &start_dir, const QString &filters)>
        open_files_dialog;
    std::function<QString(const QString &title, const QString &start_dir, const QString &filters)>
        open_file_dialog;
    std::function<SaveAnswer(const QString &title, const QString &proposed_path, const QString &filters)>
        save_file_dialog;

    QString ask_folder(const QString &title, const QString &start_dir = QString()) const;
    QStringList ask_open_files(const QString &title, const QString &start_dir, const QString &filters) const;
    QString ask_open_file(const QString &title, const QString &start_dir, const QString &filters) const;
    SaveAnswer ask_save_file(
        const QString &title, const QString &proposed_path, const QString &filters) const;

private:
    QWidget *m_parent;
};
