/*
 * Builds and runs a panel with two tables side by side, original names on the left and new names
 * on the right, plus a find row, a photo pane and the action buttons. Rows flow from m_model
 * through m_filter into one single-column model per table, so a table's row number and a rows
 * model's row number differ while a find is active. display_preview puts in new rows,
 * fill_preview_chunk then measures their names in short timed passes, and sync_header_height turns
 * the widest name into a column width. The tables mirror each other's scrolling and selection,
 * with flags that stop the echo.
 */
#include "panels/preview_panel.h"

#include "dialogs/export_target_dialog.h"
#include "dialogs/file_dialogs.h"
#include "dialogs/preview_export.h"
#include "dialogs/preview_row_dialogs.h"
#include "panels/photo_pane.h"
#include "panels/photo_thumbnails.h"
#include "panels/preview_filter.h"
#include "panels/preview_rows_model.h"
#include "presentation/button_factory.h"
#include "presentation/coalescing_timer.h"
#include "presentation/dotted_splitter.h"
#include "presentation/splitter_layout.h"
#include "presentation/ui_builder_main.h"
#include "presentation/ui_metrics.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_style_sheets.h"

#include <QCoreApplication>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

void scroll_to_top_left(QTableView *table)
{
    // scrollToTop moves only the vertical bar, so the horizontal one is set back on its own.
    table->scrollToTop();
    table->horizontalScrollBar()->setValue(0);
}

// What the plan ties a row to: the sidecars that follow it (their rows come right below its own),
// the media file a sidecar's row follows, and the files of its shot.
PreviewRowLinks links_for_row(const PreviewRowsModel &model, int row)
{
    // The row is a rows model's row and must be in range, as it is read with at();
    // open_preview_row_details checks that before it calls.
    PreviewRowLinks links;
    const PreviewRows &rows = model.rows();
    const PreviewRow &data = rows.at(row);
    if (data.role == UnitRole::Sidecar) {
        links.sidecar_of = data.sidecar_of;
        return links;
    }
    // The walk stops at the first row that is not a sidecar of this very file. With a raw file in
    // row 4, its sidecar in row 5 and the JPEG of the same shot in row 6, row 4 gets one sidecar
    // and the JPEG ends the loop. This relies on sidecars coming straight after their file.
    for (qsizetype next = row + 1; next < rows.size() && rows.at(next).role == UnitRole::Sidecar
         && rows.at(next).unit_id == data.unit_id && rows.at(next).sidecar_of == data.original;
         ++next)
        links.sidecars.append({ rows.at(next).original, rows.at(next).new_name });
    if (data.role == UnitRole::ShotMember) {
        // The row joins its partners and the sort puts the shot's files in preview order, so the
        // list reads the same whichever member was opened: row 7 with partner 5 gives 5, 7, and so
        // does row 5 with partner 7.
        QList<int> members = model.shot_partners(row);
        members.append(row);
        std::sort(members.begin(), members.end());
        for (int member : std::as_const(members))
            links.shot_members.append(rows.at(member).original);
    }
    return links;
}

} // namespace

PreviewPanel::PreviewPanel(
    int button_height, QWidget *settings_row, const FileDialogs &dialogs, QWidget *parent)
    : QWidget(parent)
    , m_dialogs(dialogs)
{
    m_model = new PreviewRowsModel(this);
    // Both tables read the rows the find box keeps, so they drop and keep rows alike.
    m_filter = new PreviewFilterModel(m_model, this);
    m_original_names = new PreviewColumnModel(m_filter, PreviewRowsModel::ORIGINAL_COLUMN,
        QCoreApplication::translate("PreviewPanel", "Original name"), this);
    m_new_names = new PreviewColumnModel(m_filter, PreviewRowsModel::NEW_COLUMN,
        QCoreApplication::translate("PreviewPanel", "New name"), this);
    m_thumbnails = new PhotoThumbnails(this);
    // Work that many events may ask for at once runs from these timers instead of in the event
    // itself. Callers go through start_unless_running, so several requests before a timer fires
    // lead to one run.
    m_photo_timer = coalescing_timer(this);
    connect(m_photo_timer, &QTimer::timeout, this, &PreviewPanel::show_current_photo);
    m_fill_timer = coalescing_timer(this);
    connect(m_fill_timer, &QTimer::timeout, this, &PreviewPanel::fill_preview_chunk);
    m_header_sync_timer = coalescing_timer(this);
    connect(m_header_sync_timer, &QTimer::timeout, this, &PreviewPanel::sync_header_height);
    m_splitter_sync_timer = coalescing_timer(this);
    connect(m_splitter_sync_timer, &QTimer::timeout, this, &PreviewPanel::sync_splitter_limits);

    auto *block = new QWidget;
    QVBoxLayout *layout = vbox(block, 0, 0, 0, 0, -1);
    layout->addSpacing(UI_PX_ROW_SPACING_MIN + 2);
    if (settings_row)
        layout->addWidget(settings_row);
    layout->addSpacing(8);

    m_preview_btn = create_button(QCoreApplication::translate("PreviewPanel", "Preview Renames"),
        QString::fromLatin1(UI_COLOR_ACTION_PREVIEW), true);
    const QString neutral = QString::fromLatin1(UI_COLOR_ACTION_NEUTRAL);
    m_download_btn = create_button(QStringLiteral("🡻"), neutral, true);
    make_icon_button(m_download_btn, neutral, button_height);
    m_download_btn->setAccessibleName(QCoreApplication::translate("PreviewPanel", "Save Preview List…"));
    m_download_btn->setToolTip(QCoreApplication::translate(
        "PreviewPanel", "Saves the preview's original and new names to a CSV or text file."));
    m_preview_btn->setToolTip(QCoreApplication::translate("PreviewPanel",
        "Reads the capture time of every selected file and shows the names it would get. Nothing is "
        "renamed yet."));
    layout->addLayout(
        build_action_row({ { m_preview_btn, 1 }, { m_download_btn, 0, Qt::AlignRight | Qt::AlignVCenter } }));

    // Find a row: a text in the old or new name, and which rows to show.
    m_find_edit = new QLineEdit;
    m_find_edit->setObjectName(QStringLiteral("preview_find"));
    m_find_edit->setAccessibleName(QCoreApplication::translate("PreviewPanel", "Find in preview"));
    m_find_edit->setPlaceholderText(QCoreApplication::translate("PreviewPanel", "Find in preview (Ctrl+F)"));
    m_find_edit->setClearButtonEnabled(true);
    m_find_choice = new QComboBox;
    m_find_choice->setObjectName(QStringLiteral("preview_find_choice"));
    m_find_choice->setAccessibleName(QCoreApplication::translate("PreviewPanel", "Rows shown"));
    // The texts are only marked for translation here and translated when the items are added. Each
    // item carries its choice as data, which apply_find reads back, so the filter does not depend
    // on an item's position. The first item still has to be All: the combo box makes it current
    // before any signal is connected, and the filter itself starts with All.
    const std::pair<const char *, PreviewRowChoice> choices[] = {
        { QT_TRANSLATE_NOOP("PreviewPanel", "All rows"), PreviewRowChoice::All },
        { QT_TRANSLATE_NOOP("PreviewPanel", "Only renames"), PreviewRowChoice::Renames },
        { QT_TRANSLATE_NOOP("PreviewPanel", "Only unchanged rows"), PreviewRowChoice::Unchanged },
        { QT_TRANSLATE_NOOP("PreviewPanel", "Only sidecars"), PreviewRowChoice::Sidecars },
        { QT_TRANSLATE_NOOP("PreviewPanel", "Only shots"), PreviewRowChoice::Shots },
    };
    for (const auto &[text, choice] : choices)
        m_find_choice->addItem(QCoreApplication::translate("PreviewPanel", text), int(choice));
    m_row_count = new QLabel;
    m_row_count->setObjectName(QStringLiteral("preview_row_count"));
    m_photo_btn = create_button(QCoreApplication::translate("PreviewPanel", "Photos"), neutral, false);
    m_photo_btn->setObjectName(QStringLiteral("photo_pane_button"));
    m_photo_btn->setCheckable(true);
    // Set before toggled is connected below, so building the panel does not announce a change of
    // the photo pane.
    m_photo_btn->setChecked(true);
    m_photo_btn->setToolTip(
        QCoreApplication::translate("PreviewPanel", "Shows or hides the photo of the selected row."));
    auto *find_row = new QHBoxLayout;
    find_row->setContentsMargins(0, 0, 0, 0);
    find_row->addWidget(m_find_edit, 1);
    find_row->addWidget(m_find_choice, 0);
    find_row->addWidget(m_row_count, 0);
    find_row->addWidget(m_photo_btn, 0);
    layout->addLayout(find_row);
    auto *find_key = new QShortcut(QKeySequence::Find, this);
    // The shortcut works wherever the focus is in the window, not just inside this panel.
    // Selecting the old text lets the next key typed replace it.
    find_key->setContext(Qt::WindowShortcut);
    connect(find_key, &QShortcut::activated, this, [this] {
        m_find_edit->setFocus(Qt::ShortcutFocusReason);
        m_find_edit->selectAll();
    });

    m_splitter = new DottedSplitter(Qt::Horizontal);
    m_splitter->setHandleWidth(UI_PX_SPLITTER_HANDLE_PREVIEW);
    m_splitter->setChildrenCollapsible(false);
    m_left_widget = new QWidget;
    QVBoxLayout *left = vbox(m_left_widget, 0, 0, UI_PX_PREVIEW_COL_INNER_MARGIN, 0, 0);
    m_right_widget = new QWidget;
    QVBoxLayout *right = vbox(m_right_widget, UI_PX_PREVIEW_COL_INNER_MARGIN, 0, 0, 0, 0);

    m_header_row_layout = new QHBoxLayout;
    m_header_row_layout->setContentsMargins(0, 0, 0, 0);
    m_header_row_layout->setSpacing(0);
    // The label is handed back through a reference to the caller's pointer, so one call fills both
    // the header widget member and its label member.
    auto make_header = [](const QString &text, int left_margin, QLabel *&label) {
        auto *widget = new QWidget;
        auto *row = new QHBoxLayout(widget);
        row->setContentsMargins(left_margin, 0, 0, 0);
        row->setSpacing(0);
        label = new QLabel(text);
        label->setStyleSheet(preview_caption_qss());
        row->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addStretch(1);
        return widget;
    };
    m_left_header_widget
        = make_header(QCoreApplication::translate("PreviewPanel", "Original name"), 0, m_left_header_label);
    m_right_header_widget = make_header(QCoreApplication::translate("PreviewPanel", "New name"),
        UI_PX_PREVIEW_HEADER_RIGHT_LEFT_MARGIN, m_right_header_label);
    m_header_spacer = new QWidget;
    m_header_spacer->setFixedWidth(m_splitter->handleWidth());
    // The order matters: sync_header_height sets the stretch of items 0 and 2 to the widths of the
    // splitter's halves, and item 1 is the spacer that stands over the splitter handle.
    m_header_row_layout->addWidget(m_left_header_widget, 1);
    m_header_row_layout->addWidget(m_header_spacer, 0);
    m_header_row_layout->addWidget(m_right_header_widget, 1);
    auto *tables_area = new QWidget;
    QVBoxLayout *tables_layout = vbox(tables_area, 0, 0, 0, 0, layout->spacing());
    tables_layout->addLayout(m_header_row_layout);

    // Each table over its own column of the rows, named for assistive technology.
    m_left_table = build_preview_table();
    m_right_table = build_preview_table();
    const std::tuple<QTableView *, PreviewColumnModel *, QString, QString> tables[]
        = { { m_left_table, m_original_names, QCoreApplication::translate("PreviewPanel", "Original names"),
                QStringLiteral("preview_left_table") },
              { m_right_table, m_new_names, QCoreApplication::translate("PreviewPanel", "New names"),
                  QStringLiteral("preview_right_table") } };
    for (const auto &[table, model, name, object_name] : tables) {
        // The model has to be set before the selection signals are connected further down, because
        // setModel gives the view a new selection model and connections to the former one would
        // not follow.
        table->setModel(model);
        table->setAccessibleName(name);
        table->setObjectName(object_name);
        // Return and Copy pressed in a table reach eventFilter through this.
        table->installEventFilter(this);
    }
    left->addWidget(m_left_table);
    right->addWidget(m_right_table);
    m_splitter->addWidget(m_left_widget);
    m_splitter->addWidget(m_right_widget);
    tables_layout->addWidget(m_splitter, 1);
    // The photo of the selected row beside the tables.
    m_photo_pane = new PhotoPane(m_model, m_thumbnails);
    m_photo_pane->setFixedWidth(PHOTO_PANE_WIDTH_PX);
    auto *beside = new QHBoxLayout;
    beside->setContentsMargins(0, 0, 0, 0);
    beside->addWidget(tables_area, 1);
    beside->addWidget(m_photo_pane, 0);
    layout->addLayout(beside, 1);

    const QString rename_color = QString::fromLatin1(UI_COLOR_ACTION_RENAME);
    m_start_btn
        = create_button(QCoreApplication::translate("PreviewPanel", "Start Rename"), rename_color, true);
    m_confirm_btn = create_button(QCoreApplication::translate("PreviewPanel", "Confirm"), rename_color, true);
    m_start_btn->setToolTip(QCoreApplication::translate("PreviewPanel",
        "Renames the files as the preview shows, after two questions. Every step is written to a "
        "recovery log first, so the run can be undone."));
    m_confirm_btn->setEnabled(false);
    m_confirm_btn->setToolTip(QCoreApplication::translate("PreviewPanel",
        "The files already carry their new names. Confirm keeps them and ends the run; Undo is then "
        "still possible until you select other files, and later from Recovery > Run History."));
    m_cancel_btn = create_button(
        QCoreApplication::translate("PreviewPanel", "Undo"), QString::fromLatin1(UI_COLOR_ACTION_UNDO), true);
    m_cancel_btn->setEnabled(false);
    m_cancel_btn->setToolTip(QCoreApplication::translate("PreviewPanel",
        "Gives every file of the last rename its old name back, using the run's recovery log."));

    m_layout = vbox(this, 0, 0, 0, UI_PX_SPL_RIGHT_UPPER_BOTTOM_MARGIN, UI_PX_SECTION_SPACING);
    m_layout->addWidget(block, 3);
    m_layout->addLayout(build_action_row({ { m_start_btn, 1 }, { m_confirm_btn, 1 }, { m_cancel_btn, 1 } }));
    apply_fixed_line_height();

    connect(m_preview_btn, &QPushButton::clicked, this, &PreviewPanel::preview_clicked);
    connect(m_download_btn, &QPushButton::clicked, this, &PreviewPanel::download_preview_list);
    connect(m_start_btn, &QPushButton::clicked, this, &PreviewPanel::start_clicked);
    connect(m_confirm_btn, &QPushButton::clicked, this, &PreviewPanel::confirm_clicked);
    connect(m_cancel_btn, &QPushButton::clicked, this, &PreviewPanel::undo_clicked);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { schedule_sync_splitter_limits(); });
    // Each table is the source once and the target once, so either of them can lead the other.
    const std::pair<QTableView *, QTableView *> pairs[]
        = { { m_left_table, m_right_table }, { m_right_table, m_left_table } };
    for (const auto &[source, target] : pairs) {
        // The names are captured with initialisers because a structured binding cannot be captured
        // by its plain name before C++20.
        connect(source->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this, source = source, target = target](int value) { sync_scroll(source, target, value); });
        connect(source, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { open_preview_row_details(source_row(index.row())); });
        connect(source->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, source = source, target = target] { sync_selection(source, target); });
        // Moving in one table also moves the current row of the other, so this fires for both. The
        // shared timer folds that into one photo update.
        connect(source->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { start_unless_running(m_photo_timer); });
    }
    connect(m_left_table, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { show_preview_context_menu(QStringLiteral("left"), pos); });
    connect(m_right_table, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { show_preview_context_menu(QStringLiteral("right"), pos); });
    connect(m_find_edit, &QLineEdit::textChanged, this, &PreviewPanel::apply_find);
    connect(m_find_choice, &QComboBox::currentIndexChanged, this, &PreviewPanel::apply_find);
    connect(m_filter, &PreviewFilterModel::shown_rows_changed, this, &PreviewPanel::update_row_count);
    // Showing the pane asks for the current photo again, since the current row may have changed
    // while the pane was hidden.
    connect(m_photo_btn, &QPushButton::toggled, this, [this](bool shown) {
        m_photo_pane->setVisible(shown);
        if (shown)
            start_unless_running(m_photo_timer);
        emit photo_pane_toggled(shown);
    });
    connect(m_photo_pane, &PhotoPane::entry_chosen, this, &PreviewPanel::choose_unit_entry);
    // One line per list of renames whose thumbnails stayed behind, never one per file.
    connect(m_thumbnails, &PhotoThumbnails::renames_followed, this,
        [this](int, int failed, const QString &first_error) {
            if (failed > 0)
                emit log_line(QCoreApplication::translate("PreviewPanel",
                    "⚠️ Thumbnails were not moved to the new names (%n left behind): %1", nullptr, failed)
                                  .arg(first_error));
        });
    update_row_count();
}

// Turns a table's row into the rows model's row. If the find keeps rows 3, 8 and 9, table row 1 is
// row 8. Methods that take a row for names, records or dialogs expect the rows model's number, so
// table rows go through here first; -1 means there is no such row.
int PreviewPanel::source_row(int table_row) const
{
    return m_filter->source_row(table_row);
}

void PreviewPanel::set_photo_pane_shown(bool shown)
{
    // A changed state emits toggled, whose handler shows or hides the pane and emits
    // photo_pane_toggled. An unchanged state emits nothing, so the pane's visibility is set here
    // as well.
    m_photo_btn->setChecked(shown);
    m_photo_pane->setVisible(shown);
}

bool PreviewPanel::is_photo_pane_shown() const
{
    // The button is asked rather than the pane, because isVisible is also false while the window
    // around the pane is not shown.
    return m_photo_btn->isChecked();
}

void PreviewPanel::follow_renames(const QList<PathMove> &moves)
{
    // Failures come back through renames_followed, which the constructor turns into a log line
    // with their number and the first error.
    m_thumbnails->follow_renames(moves);
}

void PreviewPanel::apply_find()
{
    // The selected file stays selected when the find keeps it.
    const int selected = source_row(m_left_table->currentIndex().row());
    // The selected row was taken as a rows model's row before this call, because table rows mean
    // other files afterwards. With no find, table row 8 is row 8; once the find keeps only 3, 8
    // and 9, shown_row(8) gives 1 and that row is selected again. A file the find drops gives -1
    // and is not reselected.
    m_filter->set_filter(
        m_find_edit->text(), static_cast<PreviewRowChoice>(m_find_choice->currentData().toInt()));
    const int shown = m_filter->shown_row(selected);
    if (shown >= 0) {
        m_left_table->setCurrentIndex(m_left_table->model()->index(shown, 0));
        m_left_table->selectRow(shown);
        m_left_table->scrollTo(m_left_table->model()->index(shown, 0));
    }
    // Asked for even when the same file stays selected, as the neighbours passed to the photo pane
    // follow the rows shown. The column widths likewise depend on whether the widest name is still
    // shown.
    start_unless_running(m_photo_timer);
    schedule_sync_header_height();
}

void PreviewPanel::update_row_count()
{
    // The total, not the number shown, is the count given to translate, so it picks the plural
    // form. Without any rows the label is empty instead of saying zero.
    const int total = m_filter->total_rows();
    if (total == 0) {
        m_row_count->clear();
        return;
    }
    // "12 of 3,022 rows", grouped as the user's language groups digits.
    m_row_count->setText(m_filter->is_filtering()
            ? QCoreApplication::translate("PreviewPanel", "%1 of %Ln rows", nullptr, total)
                  .arg(QLocale().toString(m_filter->rowCount()))
            : QCoreApplication::translate("PreviewPanel", "%Ln rows", nullptr, total));
}

void PreviewPanel::show_current_photo()
{
    const int current = m_left_table->currentIndex().row();
    const int row = source_row(current);
    // The rows just below and above, as a person stepping through the rows meets them next.
    QList<int> ahead;
    if (row >= 0) {
        // The steps are taken in table rows and then translated, so rows hidden by the find are
        // skipped. From table row 4 the order is 5, 6, 3, 7. If only rows 3, 8 and 9 are shown and
        // the first is current, the list is 8, 9, as steps -1 and 3 lead to no row. With no
        // current row the pane gets -1 and an empty list.
        for (const int step : { 1, 2, -1, 3 }) {
            if (const int near = source_row(current + step); near >= 0)
                ahead.append(near);
        }
    }
    m_photo_pane->show_row(row, ahead);
}

void PreviewPanel::choose_unit_entry(int source)
{
    // The argument is a rows model's row. A shown row is selected in the left table, whose change
    // of current row brings the photo by way of the timer; only a hidden row is handed to the pane
    // directly.
    const int shown = m_filter->shown_row(source);
    if (shown < 0) {
        // A file the find hides is shown in the pane alone.
        m_photo_pane->show_row(source);
        return;
    }
    m_left_table->setCurrentIndex(m_left_table->model()->index(shown, 0));
    m_left_table->selectRow(shown);
    m_left_table->scrollTo(m_left_table->model()->index(shown, 0));
}

const PreviewRows &PreviewPanel::rows() const
{
    return m_model->rows();
}

void PreviewPanel::set_skipped_files(const SkippedFiles &skipped)
{
    // Kept for the export alone, where skipped files are listed beside the rows. They also let a
    // list be saved when the preview has no rows.
    m_skipped = skipped;
}

void PreviewPanel::set_selection_folder(const QString &folder)
{
    m_selection_folder = folder;
    // With no rows yet the folder is just remembered, and display_preview passes it on together
    // with the rows.
    if (!rows().isEmpty())
        m_model->set_base_folder(folder);
}

bool PreviewPanel::is_filling() const
{
    // The timer is the only record of a fill in progress: display_preview starts it, an unfinished
    // pass starts it again and end_fill stops it.
    return m_fill_timer->isActive();
}

void PreviewPanel::display_preview(const PreviewRows &rows)
{
    // A pass still waiting would belong to the earlier rows, so it is dropped and measuring starts
    // over at row 0.
    m_fill_timer->stop();
    m_fill_row = 0;
    for (QTableView *table : { m_left_table, m_right_table }) {
        // The bar is shown in both tables whatever their name widths. If just one table had it,
        // the two viewports would differ in height and the same scroll value would no longer suit
        // both.
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll_to_top_left(table);
    }
    // Rows of an earlier preview leave first; the height is set while the tables are empty, so the
    // new rows take it as they come instead of every row being resized once more.
    m_model->clear();
    apply_fixed_line_height();
    m_model->set_rows(rows, m_selection_folder);
    // -1 means that nothing has been measured. Even an empty name with a width of 0 is wider than
    // that, so once a row is measured there is a widest row.
    m_widest_advance_left = m_widest_advance_right = -1;
    m_widest_row_left = m_widest_row_right = -1;
    m_fill_timer->start();
    emit log_line(QString());
    emit log_line(
        QCoreApplication::translate("PreviewPanel", "Preview ready: %n files", nullptr, int(rows.size())));
}

void PreviewPanel::schedule_sync_header_height()
{
    start_unless_running(m_header_sync_timer);
}

void PreviewPanel::schedule_sync_splitter_limits()
{
    start_unless_running(m_splitter_sync_timer);
}

void PreviewPanel::init_splitter_sizes()
{
    // Sizes cannot be shared out before the splitter has a width, so a call made before the panel
    // is laid out does nothing.
    if (splitter_extent(m_splitter) <= 0)
        return;
    init_preview_split(m_splitter);
    sync_splitter_limits();
}

void PreviewPanel::sync_splitter_limits()
{
    // The flag is also handed to sync_bounded_split, and a call that arrives while it is set
    // returns here. The headers are synced directly at the end, because their stretches copy the
    // sizes just settled.
    if (m_sizes_syncing || splitter_extent(m_splitter) <= 0)
        return;
    sync_bounded_split(m_splitter, m_left_widget, m_right_widget, UI_RATIO_PREVIEW_SPLITTER_LIMIT_MIN,
        UI_RATIO_PREVIEW_SPLITTER_LIMIT_MAX, m_sizes_syncing);
    sync_header_height();
}

void PreviewPanel::fill_preview_chunk()
{
    QTableView *left = m_left_table;
    QTableView *right = m_right_table;
    if (!left || !right)
        return;
    // The rows are all in the tables already; what takes passes is finding the widest name of each
    // column, a pass at a time so the window stays responsive.
    const PreviewRows &rows = m_model->rows();
    const int total = int(rows.size());
    // An empty preview ends here without preview_fill_finished, which is emitted only by the pass
    // that measures the last row.
    if (total == 0 || m_fill_row >= total) {
        end_fill();
        return;
    }
    const QFontMetrics left_metrics = left->fontMetrics();
    const QFontMetrics right_metrics = right->fontMetrics();
    QElapsedTimer pass;
    pass.start();
    int row = m_fill_row;
    while (row < total) {
        // Names are measured in pixels with the table's own font, as the name with the most
        // characters need not be the widest. Of equally wide names the first one stays. The row
        // kept is a rows model's row, so it still points to the same name when the find changes.
        if (const int advance
            = left_metrics.horizontalAdvance(m_model->shown_text(row, PreviewRowsModel::ORIGINAL_COLUMN));
            advance > m_widest_advance_left) {
            m_widest_advance_left = advance;
            m_widest_row_left = row;
        }
        if (const int advance
            = right_metrics.horizontalAdvance(m_model->shown_text(row, PreviewRowsModel::NEW_COLUMN));
            advance > m_widest_advance_right) {
            m_widest_advance_right = advance;
            m_widest_row_right = row;
        }
        ++row;
        // The clock is read only after every 64 rows, which keeps its cost low and lets each pass
        // get some way even if a row is slow. With 150 rows a pass can stop at 64 or at 128, and
        // m_fill_row tells the next one where to go on.
        if (row % 64 == 0 && pass.elapsed() >= PREVIEW_MEASURE_PASS_MS)
            break;
    }
    m_fill_row = row;
    if (m_fill_row < total) {
        m_fill_timer->start();
    } else {
        end_fill();
        emit preview_fill_finished();
    }
}

void PreviewPanel::end_fill()
{
    // Stopping comes first, so is_filling is already false for whoever listens to
    // preview_fill_finished. The header sync then gives the columns the width of the names found.
    m_fill_timer->stop();
    schedule_sync_header_height();
}

void PreviewPanel::clear_preview_rows()
{
    // A fill that is still scheduled belongs to rows that are gone.
    if (m_fill_timer->isActive())
        end_fill();
    m_fill_row = 0;
    // The widest rows must go with the rows they number; a number left over would point into the
    // next preview.
    m_widest_advance_left = m_widest_advance_right = -1;
    m_widest_row_left = m_widest_row_right = -1;
    m_model->clear();
    for (QTableView *table : { m_left_table, m_right_table }) {
        if (!table)
            continue;
        // Empty tables need no horizontal bar; display_preview turns it on again with the next
        // rows.
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_to_top_left(table);
    }
}

void PreviewPanel::apply_fixed_line_height()
{
    // One table's font decides for both, so their rows cannot come out at different heights.
    QTableView *first = m_left_table ? m_left_table : m_right_table;
    if (!first)
        return;
    // Tall enough for every script a name may hold: a line laid out with Latin, CJK and an underscore
    // is as tall as the tallest font the system falls back to (a CJK fallback font is often taller
    // than the Latin one, and an underscore sits at the very bottom of the line). The same height in
    // both tables keeps the rows aligned.
    QTextLayout layout(QStringLiteral("Ag_国語한\u00c9y"), first->font(), first->viewport());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int laid_out = line.isValid() ? int(std::ceil(line.height())) : 0;
    // The laid-out height is rounded up so that no part of a line is cut, and the font's own line
    // spacing is the least allowed. A line of 21.3 px with a spacing of 17 gives 22 plus the
    // padding above and below; a line that could not be laid out counts as 0 and leaves the 17.
    const int height = std::max(laid_out, QFontMetrics(first->font(), first->viewport()).lineSpacing())
        + 2 * PREVIEW_ROW_PADDING_PX;
    for (QTableView *table : { m_left_table, m_right_table }) {
        if (!table)
            continue;
        QHeaderView *rows = table->verticalHeader();
        rows->setMinimumSectionSize(height);
        // Fixed rows take the default height and are never sized to their content, so a name in
        // one table cannot make its row taller than the same row in the other.
        rows->setSectionResizeMode(QHeaderView::Fixed);
        rows->setDefaultSectionSize(height);
        table->setMinimumHeight(PREVIEW_MIN_VISIBLE_ROWS * height + 2 * table->frameWidth());
    }
}

void PreviewPanel::set_compact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // The values for the normal state are the same as those the constructor gives the layout. They
    // have to stay equal, because a call that does not change the state returns before this.
    const int bottom = compact ? UI_PX_ROW_SPACING_MIN : UI_PX_SPL_RIGHT_UPPER_BOTTOM_MARGIN;
    m_layout->setContentsMargins(0, 0, 0, bottom);
    m_layout->setSpacing(compact ? UI_PX_ROW_SPACING_MIN * 2 : UI_PX_SECTION_SPACING);
}

void PreviewPanel::sync_header_height()
{
    QTableView *left = m_left_table;
    QTableView *right = m_right_table;
    if (!left || !right)
        return;
    if (m_header_spacer && m_splitter)
        m_header_spacer->setFixedWidth(m_splitter->handleWidth());
    if (m_header_row_layout && m_splitter) {
        const QList<int> sizes = m_splitter->sizes();
        if (sizes.size() == 2) {
            // The widths of the halves serve directly as stretch factors, so halves of 420 and 380
            // px share the header row 420 to 380. At least 1 is used, since a stretch of 0 would
            // leave a header without a share of the spare width.
            m_header_row_layout->setStretch(0, std::max(1, sizes.at(0)));
            m_header_row_layout->setStretch(2, std::max(1, sizes.at(1)));
        }
    }
    if (m_left_header_widget && m_right_header_widget) {
        const int height
            = std::max(m_left_header_widget->sizeHint().height(), m_right_header_widget->sizeHint().height());
        if (height > 0) {
            for (QWidget *header : { m_left_header_widget, m_right_header_widget }) {
                // All three heights are compared so that a header that already fits is left alone
                // and no needless new layout is started.
                if (header->height() != height || header->minimumHeight() != height
                    || header->maximumHeight() != height)
                    header->setFixedHeight(height);
            }
        }
    }
    const std::pair<QTableView *, int> widest_rows[]
        = { { left, m_widest_row_left }, { right, m_widest_row_right } };
    for (const auto &[table, widest_row] : widest_rows) {
        const int viewport_width = table->viewport()->width();
        if (viewport_width <= 0)
            continue;
        int widest = -1;
        // The widest name may be one the find hides: the column then keeps its width.
        if (const int shown = m_filter->shown_row(widest_row); shown >= 0)
            widest = table->sizeHintForIndex(table->model()->index(shown, 0)).width();
        else if (widest_row >= 0)
            widest = table->columnWidth(0) - PREVIEW_COLUMN_EXTRA_PX;
        // The column fills the viewport at least, and grows beyond it for a wide name: a viewport
        // of 400 and a name of 460 give 460 plus the extra. For a hidden widest name the extra was
        // taken off the present width above, so adding it here gives that width back. Before
        // anything is measured, widest is -1 and counts as 0.
        const int width = std::max(viewport_width, std::max(widest, 0) + PREVIEW_COLUMN_EXTRA_PX);
        if (table->columnWidth(0) != width)
            table->setColumnWidth(0, width);
    }
}

void PreviewPanel::sync_scroll(QTableView *source, QTableView *target, int value)
{
    if (!source || !target || m_scroll_syncing)
        return;
    // Setting the other bar emits its valueChanged, which calls this method again with the tables
    // swapped; the flag ends that echo. The value can be copied as it is because both tables have
    // the same rows at the same height.
    m_scroll_syncing = true;
    target->verticalScrollBar()->setValue(value);
    m_scroll_syncing = false;
}

void PreviewPanel::sync_selection(QTableView *source, QTableView *target)
{
    if (!source || !target || m_selection_syncing)
        return;
    // The row number needs no translation between the tables, as both read the same filtered rows.
    // Nothing is done when the target already stands on that row, and the flag keeps the target's
    // own selection signal from coming back here.
    const int row = source->currentIndex().row();
    if (row < 0 || target->currentIndex().row() == row)
        return;
    m_selection_syncing = true;
    target->setCurrentIndex(target->model()->index(row, 0));
    target->selectRow(row);
    m_selection_syncing = false;
}

PreviewPanel::RowNames PreviewPanel::row_names(int row) const
{
    // Takes a rows model's row; one out of range gives two empty names.
    if (row < 0 || row >= rows().size())
        return {};
    const PreviewRow &data = rows().at(row);
    return { data.original, data.new_name };
}

std::optional<FileInfo> PreviewPanel::preview_record_for_row(int row) const
{
    // Having no record is an ordinary case, told apart from a found one by the empty optional. The
    // caller gets a copy of the record, not a reference into the rows.
    if (row < 0 || row >= rows().size() || !rows().at(row).record)
        return std::nullopt;
    return *rows().at(row).record;
}

void PreviewPanel::open_preview_row_details(int row)
{
    const RowNames names = row_names(row);
    // A sidecar's row holds its media file's record: the sidecar's name follows that file, which the
    // links say; the media file's own reasons are not the sidecar's.
    const bool sidecar = row >= 0 && row < rows().size() && rows().at(row).role == UnitRole::Sidecar;
    const std::optional<FileInfo> record = sidecar ? std::nullopt : preview_record_for_row(row);
    // links_for_row reads the row without a check of its own, so a row out of range gets empty
    // links here instead.
    const PreviewRowLinks links
        = row >= 0 && row < rows().size() ? links_for_row(*m_model, row) : PreviewRowLinks();
    PreviewRowDetailsDialog dialog(window(), names.original, names.new_name, record, links);
    dialog.exec();
}

void PreviewPanel::open_preview_row_diff(int row)
{
    const RowNames names = row_names(row);
    PreviewRowDiffDialog dialog(window(), names.original, names.new_name);
    dialog.exec();
}

void PreviewPanel::show_preview_context_menu(const QString &side, const QPoint &position)
{
    QTableView *table = side == QStringLiteral("left") ? m_left_table : m_right_table;
    if (!table)
        return;
    // A click below the last row gives -1, which source_row passes on as -1, and no menu opens.
    const int table_row = table->rowAt(position.y());
    const int row = source_row(table_row);
    if (row < 0)
        return;
    // The row under the pointer is selected first, so the highlight shows which file the menu acts
    // on.
    table->setCurrentIndex(table->model()->index(table_row, 0));
    table->selectRow(table_row);

    QMenu menu(table);
    QAction *details = menu.addAction(QCoreApplication::translate("PreviewPanel", "View details…"));
    QAction *diff = menu.addAction(QCoreApplication::translate("PreviewPanel", "View diff…"));
    menu.addSeparator();
    QAction *copy_original
        = menu.addAction(QCoreApplication::translate("PreviewPanel", "Copy original name"));
    QAction *copy_new = menu.addAction(QCoreApplication::translate("PreviewPanel", "Copy new name"));
    // The doubled backslash makes the menu show \t as two characters, while the text copied holds
    // a real tab, which spreadsheets split into two cells.
    QAction *copy_both
        = menu.addAction(QCoreApplication::translate("PreviewPanel", "Copy both (original\\tnew)"));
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

int PreviewPanel::selected_row(QTableView *table) const
{
    // Keys act on the highlighted row; a current row with nothing selected is no choice of the user.
    if (QItemSelectionModel *selection = table->selectionModel()) {
        // With no row or several rows selected the result is -1, so the keys act on nothing. The
        // row returned is a table row and still has to go through source_row.
        const QModelIndexList rows = selection->selectedRows();
        if (rows.size() == 1)
            return rows.first().row();
    }
    return -1;
}

bool PreviewPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are ours: the tables also see events while the panel is being destroyed.
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *table = qobject_cast<QTableView *>(watched);
    const bool ours = table && (table == m_left_table || table == m_right_table);
    if (!ours)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The Enter key of the number pad reports the keypad modifier, so that one is ignored. Return
    // with Ctrl, Shift or Alt does not count and goes on to the table.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool copy = key->matches(QKeySequence::Copy);
    if (!enter && !copy)
        return QObject::eventFilter(watched, event);
    const int row = source_row(selected_row(table));
    if (row >= 0 && row < rows().size()) {
        if (enter) {
            open_preview_row_details(row);
        } else if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            // Copy takes the new name from either table, also when the key was pressed among the
            // original names.
            clipboard->setText(rows().at(row).new_name);
        }
    }
    // The key is used up even when no single row is selected. Otherwise the table would handle it
    // itself, and its own Copy puts the current cell's text on the clipboard.
    return true;
}

void PreviewPanel::download_preview_list()
{
    // Skipped files alone are enough for a list; the notice appears only when there is neither a
    // row nor a skipped file.
    if (rows().isEmpty() && m_skipped.isEmpty()) {
        QMessageBox::information(window(), QCoreApplication::translate("PreviewPanel", "Notice"),
            QCoreApplication::translate("PreviewPanel", "Please click “Preview Renames” first."));
        return;
    }
    // A list of names is a document: it goes with the documents, not among the photos it names.
    const std::optional<PreviewExportTarget> chosen = ask_export_target(
        m_dialogs, window(), preview_list_start_folder(m_list_folder), QStringLiteral("rename_list"));
    if (!chosen)
        return;
    const PreviewExportTarget &target = *chosen;
    // The whole preview is written, including the rows the find box hides at the moment.
    const QByteArray bytes
        = preview_export_bytes(rows(), m_skipped, target.format, current_platform(), m_model->row_folders());
    // All or nothing: the list appears under its name only once it is written whole.
    const QString error = write_preview_export(target.path, bytes);

    if (!error.isEmpty()) {
        QMessageBox::warning(window(), QCoreApplication::translate("PreviewPanel", "Warning"),
            QCoreApplication::translate("PreviewPanel", "Failed to save: %1").arg(error));
        emit status_message(QCoreApplication::translate("PreviewPanel", "Save failed"), 8000);
        return;
    }
    emit status_message(
        QCoreApplication::translate("PreviewPanel", "Saved: %1").arg(QFileInfo(target.path).fileName()),
        5000);
    emit log_line(QCoreApplication::translate("PreviewPanel", "Saved: %1").arg(target.path));
    // The folder is remembered only after a successful save, and list_saved_in is emitted only
    // when it differs from the last one. The next export dialog starts from it.
    const QString folder = QFileInfo(target.path).absolutePath();
    if (folder != m_list_folder) {
        m_list_folder = folder;
        emit list_saved_in(folder);
    }
}
