#include "presentation/ui_builder_main.h"

#include "presentation/button_factory.h"
#include "presentation/column_widget.h"
#include "presentation/dotted_splitter.h"
#include "dialogs/help_documents.h"
#include "presentation/ui_metrics.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_style_sheets.h"
#include "presentation/ui_text_styles.h"
#include "presentation/ui_typography.h"

#include <QCoreApplication>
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

} // namespace

QWidget *build_title_row(const TitleSource &left_title, const QList<QWidget *> &middle_widgets,
    const QList<QWidget *> &right_widgets, int spacing_px, int min_height_px)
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

QWidget *build_param_row(const QString &label_text, QWidget *control, int left_margin, QWidget *buddy)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(left_margin, 0, 0, 0);
    layout->setSpacing(10);
    auto *label = new QLabel(label_text);
    label->setFont(qfont_ui(Font_Size_PT_LABEL_TEXT));
    // A screen reader names the control by its label.
    label->setBuddy(buddy ? buddy : control);
    layout->addWidget(label);
    control->setMinimumHeight(UI_PX_CONTROL_MIN_HEIGHT);
    control->setFont(qfont_ui(Font_Size_PT_CONTROL_TEXT));
    layout->addWidget(control);
    return row;
}

QHBoxLayout *build_action_row(const QList<ActionItem> &items, int spacing_px)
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

QTextEdit *build_output_area(QTextEdit *view, int min_height_px, const QFont &font, bool apply_scrollbars,
    const QString &placeholder, bool read_only)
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

QTableView *build_preview_table()
{
    // The rows come from the one model both tables share (the preview table controller's).
    auto *table = new QTableView;
    table->setFont(qfont_mono(Font_Size_PT_BODY_TEXT_OUTPUT));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    // No grid: a line between rows would run through the underscores of the names.
    table->setShowGrid(false);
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
    // A name wider than its column keeps its start (the date) and its end (the camera's name); the
    // tooltip holds it whole.
    table->setTextElideMode(Qt::ElideMiddle);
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

QTabWidget *build_help_tabs()
{
    auto *tabs = new QTabWidget;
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
    QTextEdit *guide
        = add_page(QCoreApplication::translate("Presentation", "Quick Guide"), QStringLiteral("guide_text"));
    QTextEdit *info
        = add_page(QCoreApplication::translate("Presentation", "Overview"), QStringLiteral("info_text"));
    QTextEdit *tips
        = add_page(QCoreApplication::translate("Presentation", "Tips"), QStringLiteral("tips_text"));
    // Explanations wrap at the pane's edge; only the template rows, kept whole, may scroll sideways.
    guide->setLineWrapMode(QTextEdit::WidgetWidth);
    guide->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    guide->setHtml(build_quick_guide_html());
    info->setHtml(build_overview_html());
    tips->setHtml(build_tips_html());
    tabs->setCurrentIndex(0);
    return tabs;
}
