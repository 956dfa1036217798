#include "presentation/ui_builder_main.h"

#include "presentation/button_factory.h"
#include "presentation/column_widget.h"
#include "presentation/dotted_splitter.h"
#include "dialogs/help_documents.h"
#include "window/media_renamer_app.h"
#include "presentation/ui_metrics.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_style_sheets.h"
#include "presentation/ui_text_styles.h"
#include "presentation/ui_typography.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <variant>

namespace {

using TitleSource = std::variant<QString, QWidget *>;

QWidget *build_title_row(const TitleSource &left_title, const QList<QWidget *> &middle_widgets,
    const QList<QWidget *> &right_widgets, int spacing_px = UI_PX_HEADER_ROW_SPACING,
    int min_height_px = UI_PX_ROW_TITLE_HEIGHT)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing_px);
    if (const auto *text = std::get_if<QString>(&left_title))
        layout->addWidget(new QLabel(*text));
    else if (QWidget *widget = std::get<QWidget *>(left_title))
        layout->addWidget(widget);
    for (QWidget *w : middle_widgets)
        layout->addWidget(w);
    layout->addStretch(1);
    for (QWidget *w : right_widgets)
        layout->addWidget(w);
    row->setMinimumHeight(min_height_px);
    return row;
}

QLabel *section_title(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(qss_label_section_title());
    return label;
}

QWidget *build_param_row(const QString &label_text, QWidget *control, int left_margin = 0)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(left_margin, 0, 0, 0);
    layout->setSpacing(10);
    auto *label = new QLabel(label_text);
    label->setFont(qfont_ui(Font_Size_PT_LABEL_TEXT));
    // A screen reader names the control by its label.
    label->setBuddy(control);
    layout->addWidget(label);
    control->setMinimumHeight(UI_PX_CONTROL_MIN_HEIGHT);
    control->setFont(qfont_ui(Font_Size_PT_CONTROL_TEXT));
    layout->addWidget(control);
    return row;
}

struct ActionItem {
    QWidget *widget;
    int stretch = 1;
    Qt::Alignment alignment = {};
};

QHBoxLayout *build_action_row(const QList<ActionItem> &items, int spacing_px = UI_PX_BUTTON_SPACING)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing_px);
    for (const ActionItem &item : items)
        layout->addWidget(item.widget, item.stretch, item.alignment);
    return layout;
}

void apply_thin_scrollbars(QAbstractScrollArea *area)
{
    const QString sheet = scrollbar_10_qss();
    area->verticalScrollBar()->setStyleSheet(sheet);
    area->horizontalScrollBar()->setStyleSheet(sheet);
}

QTextEdit *build_output_area(QTextEdit *view, int min_height_px, const QFont &font, bool apply_scrollbars = true,
    const QString &placeholder = QString(), bool read_only = true)
{
    view->setMinimumHeight(min_height_px);
    view->setFont(font);
    if (!placeholder.isEmpty())
        view->setPlaceholderText(placeholder);
    view->setReadOnly(read_only);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    view->setLineWrapMode(QTextEdit::NoWrap);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (apply_scrollbars)
        apply_thin_scrollbars(view);
    return view;
}

// Shows only whole rows at the bottom edge of a preview table: a row cut by that edge, just above
// the horizontal scroll bar, would hide its underscores and read as if they were blanks.
class WholeRowsAtBottom final : public QObject
{
public:
    explicit WholeRowsAtBottom(QTableView *table)
        : QObject(table)
        , m_table(table)
    {
        table->viewport()->installEventFilter(this);
        connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update_mask(); });
        connect(table->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { update_mask(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_table->viewport())
            update_mask();
        return QObject::eventFilter(watched, event);
    }

private:
    void update_mask()
    {
        QWidget *viewport = m_table->viewport();
        const int height = viewport->height();
        const int row = m_table->model() ? m_table->rowAt(height - 1) : -1;
        // Measured by the row itself: a table may hide the column a cell rectangle would need.
        const int top = row < 0 ? 0 : m_table->rowViewportPosition(row);
        const int bottom = row < 0 ? 0 : top + m_table->rowHeight(row) - 1;
        // Nothing cut, or a row taller than the whole view: everything shows.
        if (row < 0 || bottom < height || top <= 0) {
            if (!viewport->mask().isEmpty())
                viewport->clearMask();
            return;
        }
        viewport->setMask(QRegion(0, 0, viewport->width(), top));
    }

    QTableView *m_table;
};

QTableView *build_preview_table()
{
    // The rows come from the one model both tables share (the preview table controller's).
    auto *table = new QTableView;
    table->setFont(qfont_mono(Font_Size_PT_BODY_TEXT_OUTPUT));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    table->setShowGrid(true);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setTextElideMode(Qt::ElideNone);
    // Tab moves on to the next control; the arrow keys move between rows.
    table->setTabKeyNavigation(false);
    new WholeRowsAtBottom(table);
    apply_thin_scrollbars(table);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    return table;
}

QVBoxLayout *vbox(QWidget *owner, int left, int top, int right, int bottom, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

void build_help_tabs(MediaRenamerApp &app)
{
    auto *tabs = new QTabWidget;
    app.info_tips_tabs = tabs;
    tabs->setDocumentMode(true);
    tabs->tabBar()->setExpanding(false);
    tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setStyleSheet(tab_qss());

    auto add_page = [tabs](const QString &title, const QString &object_name) {
        auto *page = new QWidget;
        auto *layout = vbox(page, 0, UI_PX_TAB_CONTENT_TOP_MARGIN, 0, 0, 0);
        QTextEdit *view = make_tab_textedit(object_name, Font_Size_PT_BODY_TEXT);
        layout->addWidget(view);
        tabs->addTab(page, title);
        return view;
    };
    app.guide_text = add_page(QStringLiteral("Quick·Guide"), QStringLiteral("guide_text"));
    app.info_text = add_page(QStringLiteral("Overview"), QStringLiteral("info_text"));
    app.tips_text = add_page(QStringLiteral("Tips"), QStringLiteral("tips_text"));
    // Template rows are wide: the guide scrolls sideways instead of breaking them.
    app.guide_text->setLineWrapMode(QTextEdit::NoWrap);
    app.guide_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    app.guide_text->setHtml(build_quick_guide_html());
    app.info_text->setHtml(build_overview_html());
    app.tips_text->setHtml(build_tips_html());
    tabs->setCurrentIndex(0);
}

QWidget *build_left_column(MediaRenamerApp &app, const std::function<QSpinBox *(QWidget *)> &make_page_spin)
{
    app.left_widget = new ColumnWidget(UI_PX_LEFT_MIN_WIDTH);
    app.left_panel = vbox(app.left_widget, 0, 0, UI_PX_SPL_LEFT_PANEL_RIGHT_PADDING, 0, UI_PX_SECTION_SPACING);

    build_help_tabs(app);

    app.left_splitter = new DottedSplitter(Qt::Vertical);
    app.left_splitter->setHandleWidth(UI_PX_SPLITTER_HANDLE_MAIN);
    app.left_splitter->setChildrenCollapsible(false);
    app.left_upper_widget = new QWidget;
    vbox(app.left_upper_widget, 0, 0, 0, UI_PX_SPL_LEFT_UPPER_BOTTOM_MARGIN, 0)->addWidget(app.info_tips_tabs);
    app.left_lower_widget = new QWidget;
    QVBoxLayout *lower = vbox(app.left_lower_widget, 0, UI_PX_SPL_LEFT_LOWER_TOP_MARGIN, 0, 0,
        UI_PX_SPL_LEFT_LOWER_SPACING);
    app.left_panel->addWidget(app.left_splitter, 1);

    // Selection buttons share the width equally.
    const QString select_color = QString::fromLatin1(UI_COLOR_ACTION_SELECT);
    app.folder_btn = create_button(QStringLiteral("Select Folder"), select_color, true);
    app.file_btn = create_button(QStringLiteral("Select Files"), select_color, true);
    lower->addLayout(build_action_row({{app.folder_btn, 1}, {app.file_btn, 1}}));
    lower->addSpacing(UI_PX_ROW_SPACING_MIN);

    auto *filter_block = new QWidget;
    QVBoxLayout *filter_layout = vbox(filter_block, 0, 0, 0, 0, -1);
    app.filter_row = new QGridLayout;
    app.filter_row->setHorizontalSpacing(UI_PX_BUTTON_SPACING);
    app.filter_row->setColumnStretch(0, 0);
    app.filter_row->setColumnStretch(1, 1);
    app.filter_label = new QLabel(QStringLiteral("Filter:"));
    app.filter_label->setStyleSheet(qss_label_emphasis_text(Font_Size_PT_LABEL_TEXT));
    app.filter_row->addWidget(app.filter_label, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    app.format_combo = new QComboBox;
    app.format_combo->setObjectName(QStringLiteral("format_combo"));
    app.format_combo->addItems({QStringLiteral("All"), QStringLiteral("Photos only"), QStringLiteral("Videos only")});
    app.format_combo->setMinimumHeight(UI_PX_COMBO_MIN_HEIGHT);
    align_combo_items(app.format_combo, Qt::AlignLeft | Qt::AlignVCenter, UI_PX_COMBO_TEXT_MARGIN_LEFT_FILTER, 0);
    app.format_combo->setFont(qfont_ui(Font_Size_PT_CONTROL_TEXT));
    app.format_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    app.format_combo->setMinimumWidth(UI_PX_COMBO_MIN_WIDTH);
    app.filter_row->addWidget(app.format_combo, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    app.filter_label->setBuddy(app.format_combo);
    filter_layout->addLayout(app.filter_row);
    filter_layout->addSpacing(UI_PX_ROW_SPACING_MIN);

    app.file_list_loading_icon = new QLabel(app._file_list_loading_frames.value(0));
    if (app._file_list_loading_font) {
        app.file_list_loading_icon->setFont(*app._file_list_loading_font);
        const QFontMetrics metrics(*app._file_list_loading_font);
        int widest = 0;
        for (const QString &frame : app._file_list_loading_frames)
            widest = std::max(widest, metrics.horizontalAdvance(frame));
        app.file_list_loading_icon->setFixedSize(std::max(UI_PX_LOADING_ICON_FALLBACK, widest + 2),
            std::max(UI_PX_LOADING_ICON_FALLBACK, metrics.height()));
    } else {
        app.file_list_loading_icon->setFixedSize(UI_PX_LOADING_ICON_FALLBACK, UI_PX_LOADING_ICON_FALLBACK);
    }
    app.file_list_loading_icon->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    app.file_list_loading_icon->setStyleSheet(loading_icon_qss());
    app.file_list_loading_icon->hide();

    app.file_list_loading_bar = new QProgressBar;
    app.file_list_loading_bar->setRange(0, 0);
    app.file_list_loading_bar->setTextVisible(false);
    app.file_list_loading_bar->setFixedSize(UI_PX_LOADING_BAR_WIDTH, UI_PX_LOADING_BAR_HEIGHT);
    app.file_list_loading_bar->setStyleSheet(loading_bar_qss());
    app.file_list_loading_bar->hide();

    app.file_list_page_spin = make_page_spin(nullptr);
    app.file_list_page_spin->setRange(1, 1);
    app.file_list_page_spin->setValue(1);
    app.file_list_page_spin->setMinimumHeight(UI_PX_PAGE_SPIN_MIN_HEIGHT);
    app.file_list_page_spin->setFont(qfont_ui(Font_Size_PT_CONTROL_TEXT));
    app.file_list_page_spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    app.file_list_page_spin->setMinimumWidth(UI_PX_PAGE_SPIN_MIN_WIDTH);
    app.file_list_page_spin->setMaximumWidth(UI_PX_PAGE_SPIN_MIN_WIDTH);
    app.file_list_page_spin->setEnabled(false);
    app.file_list_page_spin->setAccessibleName(QStringLiteral("Page"));

    filter_layout->addWidget(build_title_row(section_title(QStringLiteral("Files")),
        {app.file_list_loading_icon, app.file_list_loading_bar}, {app.file_list_page_spin},
        UI_PX_FILTER_LABEL_ROW_SPACING, UI_PX_ROW_TITLE_HEIGHT));
    lower->addWidget(filter_block);

    app.file_list_text = build_output_area(new QTextEdit, UI_PX_FILE_LIST_MIN_HEIGHT,
        qfont_mono(Font_Size_PT_BODY_TEXT_OUTPUT), true, QStringLiteral("No files or folder selected"), true);
    lower->addWidget(app.file_list_text, 1);

    app.left_splitter->addWidget(app.left_upper_widget);
    app.left_splitter->addWidget(app.left_lower_widget);
    return app.left_widget;
}

QWidget *build_rename_header(MediaRenamerApp &app)
{
    auto *title = new QLabel(QStringLiteral("Rename"));
    title->setStyleSheet(qss_label_screen_title() + QStringLiteral("margin-top: 0px;"));
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    app.rename_template_combo = new QComboBox;
    app.rename_template_combo->setObjectName(QStringLiteral("rename_template_combo"));
    app.rename_template_combo->setFont(qfont_ui(Font_Size_PT_CONTROL_TEXT));
    app.rename_template_combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    app.rename_template_combo->setMinimumWidth(UI_PX_NUMBER_SPIN_MIN_WIDTH);
    app.rename_template_combo->setMaximumWidth(UI_PX_NUMBER_SPIN_MIN_WIDTH);
    app.rename_template_combo->setMinimumHeight(UI_PX_CONTROL_MIN_HEIGHT);
    align_combo_items(app.rename_template_combo, Qt::AlignRight | Qt::AlignVCenter, 0,
        UI_PX_COMBO_TEXT_MARGIN_RIGHT_TEMPLATE);

    app.daily_index_digits_spin = new QSpinBox;
    app.daily_index_digits_spin->setRange(1, 5);
    app.daily_index_digits_spin->setValue(app.daily_index_digits > 0 ? app.daily_index_digits : 3);
    app.daily_index_digits_spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    app.daily_index_digits_spin->setMinimumWidth(UI_PX_NUMBER_SPIN_MIN_WIDTH);

    app.tz_offset_spin = new QDoubleSpinBox;
    app.tz_offset_spin->setRange(-12.0, 14.0);
    app.tz_offset_spin->setDecimals(1);
    app.tz_offset_spin->setSingleStep(0.5);
    app.tz_offset_spin->setValue(app.tz_offset_minutes / 60.0);
    app.tz_offset_spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    app.tz_offset_spin->setMinimumWidth(UI_PX_NUMBER_SPIN_MIN_WIDTH);

    return build_title_row(title, {},
        {build_param_row(QStringLiteral("Template:"), app.rename_template_combo),
            build_param_row(QStringLiteral("Index:"), app.daily_index_digits_spin, UI_PX_TZ_LABEL_LEFT_MARGIN),
            build_param_row(QStringLiteral("Timezone offset:"), app.tz_offset_spin, UI_PX_TZ_LABEL_LEFT_MARGIN)},
        UI_PX_HEADER_ROW_SPACING);
}

QWidget *build_preview_block(MediaRenamerApp &app, int button_height)
{
    auto *block = new QWidget;
    QVBoxLayout *layout = vbox(block, 0, 0, 0, 0, -1);
    layout->addSpacing(UI_PX_ROW_SPACING_MIN + 2);
    layout->addWidget(build_rename_header(app));
    layout->addSpacing(8);

    app.preview_btn = create_button(
        QStringLiteral("Preview Renames"), QString::fromLatin1(UI_COLOR_ACTION_PREVIEW), true);
    const QString neutral = QString::fromLatin1(UI_COLOR_ACTION_NEUTRAL);
    app.download_btn = create_button(QStringLiteral("🡻"), neutral, true);
    make_icon_button(app.download_btn, neutral, button_height);
    app.download_btn->setAccessibleName(QStringLiteral("Save preview list"));
    app.download_btn->setToolTip(QStringLiteral("Save preview list"));
    layout->addLayout(build_action_row(
        {{app.preview_btn, 1}, {app.download_btn, 0, Qt::AlignRight | Qt::AlignVCenter}}));

    app.preview_splitter = new DottedSplitter(Qt::Horizontal);
    app.preview_splitter->setHandleWidth(UI_PX_SPLITTER_HANDLE_PREVIEW);
    app.preview_splitter->setChildrenCollapsible(false);
    app.preview_left_widget = new QWidget;
    QVBoxLayout *left = vbox(app.preview_left_widget, 0, 0, UI_PX_PREVIEW_COL_INNER_MARGIN, 0, 0);
    app.preview_right_widget = new QWidget;
    QVBoxLayout *right = vbox(app.preview_right_widget, UI_PX_PREVIEW_COL_INNER_MARGIN, 0, 0, 0, 0);

    app.preview_header_row_layout = new QHBoxLayout;
    app.preview_header_row_layout->setContentsMargins(0, 0, 0, 0);
    app.preview_header_row_layout->setSpacing(0);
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
    app.preview_left_header_widget = make_header(QStringLiteral("Original name"), 0, app.preview_left_header_label);
    app.preview_right_header_widget = make_header(
        QStringLiteral("New name"), UI_PX_PREVIEW_HEADER_RIGHT_LEFT_MARGIN, app.preview_right_header_label);
    app.preview_header_spacer = new QWidget;
    app.preview_header_spacer->setFixedWidth(app.preview_splitter->handleWidth());
    app.preview_header_row_layout->addWidget(app.preview_left_header_widget, 1);
    app.preview_header_row_layout->addWidget(app.preview_header_spacer, 0);
    app.preview_header_row_layout->addWidget(app.preview_right_header_widget, 1);
    layout->addLayout(app.preview_header_row_layout);

    app.preview_left_table = build_preview_table();
    app.preview_right_table = build_preview_table();
    left->addWidget(app.preview_left_table);
    right->addWidget(app.preview_right_table);
    app.preview_splitter->addWidget(app.preview_left_widget);
    app.preview_splitter->addWidget(app.preview_right_widget);
    layout->addWidget(app.preview_splitter, 1);
    return block;
}

QWidget *build_right_column(MediaRenamerApp &app, int button_height)
{
    auto *column = new ColumnWidget(UI_PX_RIGHT_MIN_WIDTH);
    app.right_panel = vbox(column, UI_PX_SPL_RIGHT_PANEL_LEFT_PADDING, 0, 0, 0, UI_PX_SECTION_SPACING);
    app.right_splitter = new DottedSplitter(Qt::Vertical);
    app.right_splitter->setHandleWidth(UI_PX_SPLITTER_HANDLE_MAIN);
    app.right_splitter->setChildrenCollapsible(false);

    QWidget *preview_block = build_preview_block(app, button_height);

    const QString rename_color = QString::fromLatin1(UI_COLOR_ACTION_RENAME);
    app.start_btn = create_button(QStringLiteral("Start Rename"), rename_color, true);
    app.confirm_btn = create_button(QStringLiteral("Confirm"), rename_color, true);
    app.confirm_btn->setEnabled(false);
    app.cancel_btn = create_button(QStringLiteral("Undo"), QString::fromLatin1(UI_COLOR_ACTION_UNDO), true);
    app.cancel_btn->setEnabled(false);
    QHBoxLayout *action_row = build_action_row({{app.start_btn, 1}, {app.confirm_btn, 1}, {app.cancel_btn, 1}});

    const int compact_height = button_height - 4;
    auto *progress_block = new QVBoxLayout;
    app.stop_btn = create_button(QStringLiteral("Stop"), QString::fromLatin1(UI_COLOR_ACTION_STOP), false, compact_height);
    app.stop_btn->setEnabled(false);
    progress_block->addWidget(build_title_row(section_title(QStringLiteral("Progress:")), {}, {app.stop_btn},
        UI_PX_HEADER_ROW_SPACING, std::max(UI_PX_ROW_TITLE_HEIGHT, compact_height)));
    app.progress_bar = new QProgressBar;
    app.set_progress_bar_theme(app.rename_progress_color);
    app.progress_bar->setFormat(QStringLiteral("%p%"));
    progress_block->addWidget(app.progress_bar);

    auto *log_block = new QWidget;
    QVBoxLayout *log_layout = vbox(log_block, 0, 0, 0, 0, -1);
    app.log_check = new QCheckBox(QStringLiteral("Verbose logs"));
    app.log_check->setChecked(true);
    app.log_check->setFont(qfont_ui(Font_Size_PT_LABEL_TEXT));
    // Beside the other option of how a run works, so the rename settings fit a laptop screen.
    // Capture times of files unchanged since an earlier run come from the metadata cache.
    app.metadata_cache_check = new QCheckBox(QStringLiteral("Use metadata cache"));
    app.metadata_cache_check->setChecked(true);
    app.metadata_cache_check->setFont(qfont_ui(Font_Size_PT_LABEL_TEXT));
    app.metadata_cache_check->setToolTip(
        QStringLiteral("Reuse the capture times read before from files that have not changed since"));

    const QString neutral = QString::fromLatin1(UI_COLOR_ACTION_NEUTRAL);
    app.copy_log_btn = create_button(QStringLiteral("Copy"), neutral, false, compact_height);
    app.save_log_btn = create_button(QStringLiteral("Save"), neutral, false, compact_height);
    app.clear_log_btn = create_button(QStringLiteral("Clear"), neutral, false, compact_height);
    log_layout->addWidget(build_title_row(section_title(QStringLiteral("Logs:")), {},
        {app.metadata_cache_check, app.log_check, app.copy_log_btn, app.save_log_btn, app.clear_log_btn}, UI_PX_HEADER_ROW_SPACING,
        compact_height));
    app.log_text = build_output_area(new QTextEdit, UI_PX_LOG_MIN_HEIGHT, qfont_mono(Font_Size_PT_BODY_TEXT_OUTPUT));
    app.log_text->setReadOnly(true);
    // The oldest lines drop out past 5000, so a long run never makes the view slow.
    app.log_text->document()->setMaximumBlockCount(5000);
    log_layout->addWidget(app.log_text);

    app.right_upper_widget = new QWidget;
    QVBoxLayout *upper = vbox(app.right_upper_widget, 0, 0, 0, UI_PX_SPL_RIGHT_UPPER_BOTTOM_MARGIN,
        UI_PX_SECTION_SPACING);
    upper->addWidget(preview_block, 3);
    upper->addLayout(action_row);
    app.right_lower_widget = new QWidget;
    QVBoxLayout *lower = vbox(app.right_lower_widget, 0, UI_PX_SPL_RIGHT_LOWER_TOP_MARGIN, 0, 0,
        UI_PX_SECTION_SPACING);
    lower->addLayout(progress_block);
    lower->addWidget(log_block, 1);
    app.right_splitter->addWidget(app.right_upper_widget);
    app.right_splitter->addWidget(app.right_lower_widget);
    app.right_panel->addWidget(app.right_splitter);
    return column;
}

} // namespace

QTextEdit *make_tab_textedit(const QString &object_name, int font_size_pt, QWidget *parent)
{
    auto *view = new QTextEdit(parent);
    view->setObjectName(object_name);
    view->setFrameShape(QFrame::NoFrame);
    view->setFrameShadow(QFrame::Plain);
    view->setLineWidth(0);
    view->setMidLineWidth(0);
    view->setReadOnly(true);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    view->setStyleSheet(tab_textedit_qss(font_size_pt));
    return view;
}

void align_combo_items(QComboBox *combo, Qt::Alignment alignment, int left_margin, int right_margin)
{
    if (!combo)
        return;
    combo->setEditable(true);
    if (QLineEdit *edit = combo->lineEdit()) {
        edit->setReadOnly(true);
        edit->setAlignment(alignment);
        edit->setTextMargins(left_margin, 0, right_margin, 0);
    }
    combo->setInsertPolicy(QComboBox::NoInsert);

    const int wanted = static_cast<int>(alignment);
    auto apply = [combo, wanted] {
        for (int i = 0; i < combo->count(); ++i) {
            // Only differing items are touched, so the change signal this causes settles at once.
            if (combo->itemData(i, Qt::TextAlignmentRole).toInt() != wanted)
                combo->setItemData(i, wanted, Qt::TextAlignmentRole);
        }
    };
    apply();
    if (QAbstractItemModel *model = combo->model()) {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, apply);
        QObject::connect(model, &QAbstractItemModel::modelReset, combo, apply);
        QObject::connect(model, &QAbstractItemModel::dataChanged, combo, apply);
    }
    if (QAbstractItemView *view = combo->view()) {
        view->setMouseTracking(true);
        view->viewport()->setMouseTracking(true);
    }
}

void build_main_ui(MediaRenamerApp &app, int button_height,
    const std::function<QSpinBox *(QWidget *parent)> &reverse_spin_box_cls)
{
    app.setStyleSheet(main_qss());

    auto *central = new QWidget;
    auto *central_layout = new QHBoxLayout(central);
    central_layout->setContentsMargins(UI_PX_MAIN_MARGIN, UI_PX_MAIN_MARGIN, UI_PX_MAIN_MARGIN, UI_PX_MAIN_MARGIN);
    central_layout->setSpacing(UI_PX_MAIN_SPACING);
    app.splitter = new DottedSplitter(Qt::Horizontal);
    app.splitter->setHandleWidth(UI_PX_SPLITTER_HANDLE_MAIN);
    app.splitter->setChildrenCollapsible(false);
    central_layout->addWidget(app.splitter);
    app.setCentralWidget(central);

    app.splitter->addWidget(build_left_column(app, reverse_spin_box_cls));
    app.splitter->addWidget(build_right_column(app, button_height));

    app.splitter->setStretchFactor(0, UI_MAIN_SPLITTER_STRETCH_LEFT);
    app.splitter->setStretchFactor(1, UI_MAIN_SPLITTER_STRETCH_RIGHT);
    app.splitter->setSizes({UI_PX_MAIN_SPLITTER_INIT_LEFT, UI_PX_MAIN_SPLITTER_INIT_RIGHT});
}

void bind_main_ui_events(MediaRenamerApp &app)
{
    using App = MediaRenamerApp;
    App *w = &app;
    auto on_moved = [w](QSplitter *splitter, std::initializer_list<void (App::*)()> handlers) {
        if (!splitter)
            return;
        const QList<void (App::*)()> list(handlers);
        QObject::connect(splitter, &QSplitter::splitterMoved, w, [w, list](int, int) {
            for (auto handler : list)
                (w->*handler)();
        });
    };
    auto clicked = [w](QPushButton *button, void (App::*handler)()) {
        if (button)
            QObject::connect(button, &QPushButton::clicked, w, [w, handler] { (w->*handler)(); });
    };

    on_moved(app.left_splitter, {&App::schedule_sync_left_splitter_limits});
    clicked(app.folder_btn, &App::select_folder);
    clicked(app.file_btn, &App::select_files);
    if (app.format_combo)
        QObject::connect(app.format_combo, &QComboBox::currentIndexChanged, w, &App::on_format_filter_changed);
    if (app.file_list_page_spin)
        QObject::connect(app.file_list_page_spin, &QSpinBox::valueChanged, w, &App::set_file_list_page);
    if (app.file_list_text)
        app.file_list_text->installEventFilter(w);
    on_moved(app.right_splitter, {&App::schedule_sync_right_splitter_limits});
    if (app.daily_index_digits_spin)
        QObject::connect(app.daily_index_digits_spin, &QSpinBox::valueChanged, w, &App::on_daily_index_digits_changed);
    if (app.rename_template_combo)
        QObject::connect(app.rename_template_combo, &QComboBox::currentTextChanged, w, &App::on_naming_template_changed);
    if (app.tz_offset_spin)
        QObject::connect(app.tz_offset_spin, &QDoubleSpinBox::valueChanged, w, &App::on_tz_offset_changed);
    clicked(app.preview_btn, &App::show_preview);
    clicked(app.download_btn, &App::download_preview_list);
    on_moved(app.preview_splitter, {&App::schedule_sync_preview_splitter_limits});
    if (app.preview_left_table) {
        QTableView *table = app.preview_left_table;
        QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, w, &App::on_preview_left_scroll_changed);
        QObject::connect(table, &QAbstractItemView::doubleClicked, w,
            [w](const QModelIndex &index) { w->on_preview_left_cell_double_clicked(index.row(), index.column()); });
        QObject::connect(table, &QWidget::customContextMenuRequested, w, &App::on_preview_left_context_menu);
        if (QItemSelectionModel *selection = table->selectionModel())
            QObject::connect(selection, &QItemSelectionModel::selectionChanged, w, &App::on_preview_left_selection_changed);
    }
    if (app.preview_right_table) {
        QTableView *table = app.preview_right_table;
        QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, w, &App::on_preview_right_scroll_changed);
        QObject::connect(table, &QAbstractItemView::doubleClicked, w,
            [w](const QModelIndex &index) { w->on_preview_right_cell_double_clicked(index.row(), index.column()); });
        QObject::connect(table, &QWidget::customContextMenuRequested, w, &App::on_preview_right_context_menu);
        if (QItemSelectionModel *selection = table->selectionModel())
            QObject::connect(selection, &QItemSelectionModel::selectionChanged, w, &App::on_preview_right_selection_changed);
    }
    clicked(app.start_btn, &App::start_processing);
    clicked(app.confirm_btn, &App::on_confirm_click);
    clicked(app.cancel_btn, &App::cancel_operation);
    clicked(app.stop_btn, &App::stop_processing);
    if (app.log_check)
        QObject::connect(app.log_check, &QCheckBox::toggled, w, [w](bool) { w->on_log_detail_toggled(); });
    if (app.metadata_cache_check)
        QObject::connect(
            app.metadata_cache_check, &QCheckBox::toggled, w, [w](bool) { w->on_metadata_cache_toggled(); });
    // Return and Enter press the focused button, as Space does (the window's event filter).
    for (QPushButton *button : app.findChildren<QPushButton *>())
        button->installEventFilter(w);
    clicked(app.copy_log_btn, &App::copy_log_to_clipboard);
    clicked(app.save_log_btn, &App::save_log);
    clicked(app.clear_log_btn, &App::clear_log);
    on_moved(app.splitter, {&App::schedule_sync_filter_combo_alignment, &App::schedule_sync_preview_splitter_limits,
                               &App::schedule_sync_preview_header_height});
}

void init_main_ui_state(MediaRenamerApp &app)
{
    app.statusBar()->setStyleSheet(status_bar_qss());
    app.statusBar()->showMessage(QStringLiteral("Ready | Welcome to Vellamorine - rename media files into storyline"));

    MediaRenamerApp *w = &app;
    app.schedule_sync_filter_combo_alignment();
    app.schedule_sync_left_splitter_limits();
    QTimer::singleShot(0, w, [w] { w->init_left_splitter_sizes(); });
    app.schedule_sync_right_splitter_limits();
    QTimer::singleShot(0, w, [w] { w->init_right_splitter_sizes(); });
    app.schedule_sync_preview_splitter_limits();
    QTimer::singleShot(0, w, [w] { w->init_preview_splitter_sizes(); });
    app.schedule_sync_preview_header_height();

    app.apply_app_config_to_ui();
    app.set_buttons_enabled(true);
}
