// The preview rows one at a time: the context menu, the row dialogs, the keys of the tables, and
// the export of the whole list.
#include "controllers/export_target_dialog.h"
#include "controllers/preview_export.h"
#include "controllers/preview_rows_model.h"
#include "controllers/preview_table_controller.h"

#include "dialogs/preview_row_dialogs.h"
#include "naming/rules.h"
#include "naming/shot_units.h"
#include "selection/file_list_scanner.h"
#include "window/media_renamer_app.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QStatusBar>
#include <QTableView>

#include <algorithm>

namespace {

// The sidecars listed right below a media file's row, the media file of a sidecar's row, and the
// files that share the row's index as one raw + still shot.
PreviewRowLinks links_for_row(
    const PreviewRows &rows, const FileInfoList &records, int row, const std::optional<FileInfo> &record)
{
    PreviewRowLinks links;
    // The row must lie inside the list; open_preview_row_details checks that before calling.
    const PreviewRow &data = rows.at(row);
    // A sidecar's row links only to its media file, so neither the rows below nor the records are
    // searched for it.
    if (!data.sidecar_of.isEmpty()) {
        links.sidecar_of = data.sidecar_of;
        return links;
    }
    // Sidecars are expected in one block under their media file, and the first row that belongs
    // elsewhere ends the search. With A.jpg, A.xmp, A.wav, B.jpg, where the middle two are
    // sidecars of A.jpg, row 0 collects rows 1 and 2 and stops at row 3.
    for (qsizetype next = row + 1; next < rows.size() && rows.at(next).sidecar_of == data.original; ++next)
        links.sidecars.append({rows.at(next).original, rows.at(next).new_name});
    if (!record)
        return links;

    // Only the records of the row's folder and day can share its index.
    const QString folder = ren_media_norm_path(ren_media_parent_path(record->File));
    FileInfoList day;
    QSet<const FileInfo *> seen;
    for (const FileInfoPtr &candidate : records) {
        // Drops empty entries, records met before under the same pointer, and records of another
        // day or folder, so that the grouping below sees each record object once.
        if (!candidate || seen.contains(candidate.get()) || candidate->DateOnly != record->DateOnly
            || ren_media_norm_path(ren_media_parent_path(candidate->File)) != folder)
            continue;
        seen.insert(candidate.get());
        day.append(candidate);
    }
    for (const ShotUnit &unit : ren_media_group_shots(day, shot_role_of_extension)) {
        // Compared by path and not by pointer: the caller hands in a copy of the record, whose
        // address matches none of the members.
        const bool ours = std::any_of(unit.members.cbegin(), unit.members.cend(),
                                      [&](const FileInfoPtr &member) { return member->File == record->File; });
        const bool has_raw = std::any_of(unit.members.cbegin(), unit.members.cend(), [](const FileInfoPtr &member) {
            return get_raw_extensions().contains(media_extension_of(member->File));
        });
        // A group without a raw file is not reported, even when it holds the row's file.
        if (!ours || !has_raw)
            continue;
        // The row's own file is among the names listed.
        for (const FileInfoPtr &member : unit.members)
            links.shot_members.append(ren_media_base_name(member->File));
        break;
    }
    return links;
}

} // namespace

PreviewTableController::RowNames PreviewTableController::row_names(int row) const
{
    // A row outside the list gives two empty names, so callers need no check of their own before
    // asking.
    if (row < 0 || row >= app.preview_data.size())
        return {};
    const PreviewRow &data = app.preview_data.at(row);
    return { data.original, data.new_name };
}

std::optional<FileInfo> PreviewTableController::preview_record_for_row(int row) const
{
    if (row < 0 || row >= app.preview_data.size())
        return std::nullopt;
    const QString name = app.preview_data.at(row).original;
    // The worker keeps its records row for row; a name search covers records kept in another order,
    // as long as the name is not shared by files of two folders.
    if (row < app.preview_records.size()) {
        // The name must match as well as the position, otherwise a list in another order would
        // hand out the record of a different file.
        const FileInfoPtr &record = app.preview_records.at(row);
        if (record && ren_media_base_name(record->File) == name)
            return *record;
    }
    const FileInfo *found = nullptr;
    for (const FileInfoPtr &record : app.preview_records) {
        if (!record || ren_media_base_name(record->File) != name)
            continue;
        // A second record of the same name leaves no way to tell which one the row means, so the
        // result is absent instead of possibly the wrong file.
        if (found)
            return std::nullopt;
        found = record.get();
    }
    // The caller gets a copy of the record, which stays valid when the window's list changes.
    return found ? std::optional<FileInfo>(*found) : std::nullopt;
}

void PreviewTableController::open_preview_row_details(int row)
{
    const RowNames names = row_names(row);
    const std::optional<FileInfo> record = preview_record_for_row(row);
    // links_for_row reads the row without a check, so a row out of range gets empty links here.
    // The record may be absent for a valid row too; then only the links read from the rows
    // themselves are filled in.
    const PreviewRowLinks links = row >= 0 && row < app.preview_data.size()
        ? links_for_row(app.preview_data, app.preview_records, row, record)
        : PreviewRowLinks();
    PreviewRowDetailsDialog dialog(&app, names.original, names.new_name, record, links);
    dialog.exec();
}

void PreviewTableController::open_preview_row_diff(int row)
{
    const RowNames names = row_names(row);
    PreviewRowDiffDialog dialog(&app, names.original, names.new_name);
    // The call returns once the dialog is closed, so the dialog can live on the stack.
    dialog.exec();
}

void PreviewTableController::show_preview_context_menu(const QString &side, const QPoint &position)
{
    // Any side other than "left" means the right table.
    QTableView *table = side == QStringLiteral("left") ? app.preview_left_table : app.preview_right_table;
    if (!table)
        return;
    // The position is in viewport coordinates, here and where the menu is placed. Below the last
    // row rowAt gives -1, and no menu opens.
    const int row = table->rowAt(position.y());
    if (row < 0)
        return;
    // The row under the mouse becomes current and selected before the menu opens, so the
    // highlighted row is the one the actions work on.
    table->setCurrentIndex(_preview_model->index(row, preview_column(table)));
    table->selectRow(row);

    QMenu menu(table);
    QAction *details = menu.addAction(QStringLiteral("View details…"));
    QAction *diff = menu.addAction(QStringLiteral("View diff…"));
    menu.addSeparator();
    QAction *copy_original = menu.addAction(QStringLiteral("Copy original name"));
    QAction *copy_new = menu.addAction(QStringLiteral("Copy new name"));
    // The label shows a backslash and a t, while the clipboard text below gets a real tab between
    // the names.
    QAction *copy_both = menu.addAction(QStringLiteral("Copy both (original\\tnew)"));
    // A menu closed without a choice gives null, and nothing happens.
    QAction *chosen = menu.exec(table->viewport()->mapToGlobal(position));
    if (!chosen)
        return;
    const RowNames names = row_names(row);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (chosen == details)
        open_preview_row_details(row);
    else if (chosen == diff)
        open_preview_row_diff(row);
    else if (chosen == copy_original && clipboard)
        clipboard->setText(names.original);
    else if (chosen == copy_new && clipboard)
        clipboard->setText(names.new_name);
    else if (chosen == copy_both && clipboard)
        clipboard->setText(names.original + QLatin1Char('\t') + names.new_name);
}

int PreviewTableController::_selected_row(QTableView *table) const
{
    // Keys act on the highlighted row; a current row with nothing selected is no choice of the user.
    if (QItemSelectionModel *selection = table->selectionModel()) {
        // Lists only rows selected across all columns. With several of them no single row is
        // meant, so the result is -1, the same as for none.
        const QModelIndexList rows = selection->selectedRows();
        if (rows.size() == 1)
            return rows.first().row();
    }
    return -1;
}

void PreviewTableController::_watch_table_keys()
{
    // Installing twice keeps one filter.
    for (QTableView *table : { app.preview_left_table, app.preview_right_table }) {
        if (table)
            table->installEventFilter(this);
    }
}

bool PreviewTableController::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses reach the window: the tables also see events while the window is being
    // destroyed, when it must no longer be touched.
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *table = qobject_cast<QTableView *>(watched);
    const bool ours = table && (table == app.preview_left_table || table == app.preview_right_table);
    if (!ours)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The Enter key of the number pad carries the keypad modifier, which is masked out here. Enter
    // with Ctrl, Shift or Alt is not taken and goes on to the table.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool copy = key->matches(QKeySequence::Copy);
    if (!enter && !copy)
        return QObject::eventFilter(watched, event);
    const int row = _selected_row(table);
    // The row comes from the table's selection but is read from the window's list, hence the check
    // against that list.
    if (row >= 0 && row < app.preview_data.size()) {
        if (enter) {
            open_preview_row_details(row);
        } else if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            // Copy takes the new name in both tables, also for an unchanged row, where the right
            // table shows a fixed text instead of the name.
            clipboard->setText(app.preview_data.at(row).new_name);
        }
    }
    // The key counts as handled even when no row was chosen. Otherwise the table's own copy would
    // run and put the text of its current cell on the clipboard.
    return true;
}

void PreviewTableController::download_preview_list()
{
    // Skipped files alone are enough for an export; the notice appears only when there are neither
    // rows nor skipped files.
    if (app.preview_data.isEmpty() && app.preview_skipped_files.isEmpty()) {
        QMessageBox::information(
            &app, QStringLiteral("Notice"), QStringLiteral("Please click “Preview Renames” first."));
        return;
    }
    // The dialog starts in the first selected folder, or in the folder around the first selected
    // file: /photos/a.jpg gives /photos. With no selection it starts in the current directory.
    QString folder = QDir::currentPath();
    if (!app.selected_paths.isEmpty()) {
        const QFileInfo first(app.selected_paths.first());
        folder = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
    }
    const std::optional<PreviewExportTarget> chosen
        = ask_export_target(app, &app, folder, QStringLiteral("rename_list"));
    // No target means nothing is written and no message appears.
    if (!chosen)
        return;
    const PreviewExportTarget &target = *chosen;
    const QByteArray bytes
        = preview_export_bytes(app.preview_data, app.preview_skipped_files, target.format);
    // All or nothing: the list appears under its name only once it is written whole.
    const QString error = write_preview_export(target.path, bytes);

    QStatusBar *status = app.statusBar();
    // An empty text means the list was written.
    if (!error.isEmpty()) {
        QMessageBox::warning(
            &app, QStringLiteral("Warning"), QStringLiteral("Failed to save: %1").arg(error));
        if (status)
            status->showMessage(QStringLiteral("Save failed"), 8000);
        return;
    }
    // The status bar shows the file name for five seconds; the log line below keeps the full path.
    if (status)
        status->showMessage(QStringLiteral("Saved: %1").arg(QFileInfo(target.path).fileName()), 5000);
    _write_log_line(QStringLiteral("Saved: %1").arg(target.path));
}
