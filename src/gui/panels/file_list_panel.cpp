/*
 * Shows a list of files as text, one page at a time, below the buttons and filter that choose
 * them. set_content() stores the whole list, render_page() cuts out the current page, and
 * append_chunk() adds its lines in portions from zero-delay timers, so the window can handle
 * events in between. m_render_token ties each chain of portions to the render that started it; a
 * newer render raises the number and the older chain ends at its next step. Page changes from the
 * spin box and from the keys meet in set_page(). The loading icon runs on a separate repeating
 * timer.
 */
#include "panels/file_list_panel.h"

#include "presentation/button_factory.h"
#include "presentation/loading_indicator.h"
#include "presentation/reverse_spin_box.h"
#include "presentation/ui_builder_main.h"
#include "presentation/ui_metrics.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_style_sheets.h"
#include "presentation/ui_text_styles.h"
#include "presentation/ui_typography.h"

#include <QCoreApplication>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

FileListPanel::FileListPanel(int page_size, int render_chunk_size, QWidget *parent)
    : QWidget(parent)
    , m_page_size(page_size)
    , m_render_chunk_size(render_chunk_size)
{
    m_loading_timer = new QTimer(this);
    m_loading_timer->setInterval(120);
    connect(m_loading_timer, &QTimer::timeout, this, &FileListPanel::tick_loading_icon);
    // pointSize() is -1 when the application font was sized in pixels, so 9 points stands in for
    // it.
    const int app_point_size = QApplication::font().pointSize();
    SpinnerFrames spinner = probe_spinner_frames(app_point_size > 0 ? app_point_size : 9);
    m_loading_frames = spinner.frames;
    m_loading_font = spinner.font;

    QVBoxLayout *lower = vbox(this, 0, UI_PX_SPL_LEFT_LOWER_TOP_MARGIN, 0, 0, UI_PX_SPL_LEFT_LOWER_SPACING);

    // Selection buttons share the width equally.
    const QString select_color = QString::fromLatin1(UI_COLOR_ACTION_SELECT);
    m_folder_btn
        = create_button(QCoreApplication::translate("FileListPanel", "Select Folder"), select_color, true);
    m_file_btn
        = create_button(QCoreApplication::translate("FileListPanel", "Select Files"), select_color, true);
    m_folder_btn->setToolTip(QCoreApplication::translate("FileListPanel",
        "Chooses a folder: its photos and videos, in every subfolder, are listed and renamed."));
    m_file_btn->setToolTip(
        QCoreApplication::translate("FileListPanel", "Chooses single photos and videos to rename."));
    lower->addLayout(build_action_row({ { m_folder_btn, 1 }, { m_file_btn, 1 } }));
    lower->addSpacing(UI_PX_ROW_SPACING_MIN);

    // Created without a parent; adding it to the panel's layout below makes the panel its owner.
    auto *filter_block = new QWidget;
    QVBoxLayout *filter_layout = vbox(filter_block, 0, 0, 0, 0, -1);
    m_filter_row = new QGridLayout;
    m_filter_row->setHorizontalSpacing(UI_PX_BUTTON_SPACING);
    // Starting proportions only: the label keeps its own width and the combo's column takes the
    // rest, until sync_filter_combo_alignment() sets both stretches to 0 and works with minimum
    // widths.
    m_filter_row->setColumnStretch(0, 0);
    m_filter_row->setColumnStretch(1, 1);
    m_filter_label = new QLabel(QCoreApplication::translate("FileListPanel", "Filter:"));
    m_filter_label->setObjectName(QStringLiteral("filter_label"));
    m_filter_label->setStyleSheet(qss_label_emphasis_text(Font_Size_PT_LABEL_TEXT));
    m_filter_row->addWidget(m_filter_label, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    m_format_combo = new QComboBox;
    m_format_combo->setObjectName(QStringLiteral("format_combo"));
    // The order of the items matters: format_filter() goes by the index, because the texts change
    // with the language.
    m_format_combo->addItems({ QCoreApplication::translate("FileListPanel", "All"),
        QCoreApplication::translate("FileListPanel", "Photos only"),
        QCoreApplication::translate("FileListPanel", "Videos only") });
    m_format_combo->setMinimumHeight(UI_PX_COMBO_MIN_HEIGHT);
    align_combo_items(
        m_format_combo, Qt::AlignLeft | Qt::AlignVCenter, UI_PX_COMBO_TEXT_MARGIN_LEFT_FILTER, 0);
    m_format_combo->setFont(qfont_ui(Font_Size_PT_CONTROL_TEXT));
    m_format_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_format_combo->setMinimumWidth(UI_PX_COMBO_MIN_WIDTH);
    m_format_combo->setToolTip(QCoreApplication::translate("FileListPanel",
        "Which files of the selection are listed, previewed and renamed: all, photos only or videos only."));
    m_filter_row->addWidget(m_format_combo, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    m_filter_label->setBuddy(m_format_combo);
    filter_layout->addLayout(m_filter_row);
    filter_layout->addSpacing(UI_PX_ROW_SPACING_MIN);

    m_loading_icon = new QLabel(m_loading_frames.value(0));
    if (m_loading_font) {
        m_loading_icon->setFont(*m_loading_font);
        const QFontMetrics metrics(*m_loading_font);
        // The icon gets the size of its widest frame, so the title row doesn't shift while the
        // frames change. Frames 9 and 11 pixels wide give 13, unless the fallback size is larger.
        int widest = 0;
        for (const QString &frame : m_loading_frames)
            widest = std::max(widest, metrics.horizontalAdvance(frame));
        m_loading_icon->setFixedSize(std::max(UI_PX_LOADING_ICON_FALLBACK, widest + 2),
            std::max(UI_PX_LOADING_ICON_FALLBACK, metrics.height()));
    } else {
        m_loading_icon->setFixedSize(UI_PX_LOADING_ICON_FALLBACK, UI_PX_LOADING_ICON_FALLBACK);
    }
    m_loading_icon->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_loading_icon->setStyleSheet(loading_icon_qss());
    m_loading_icon->hide();

    m_loading_bar = new QProgressBar;
    // An empty range makes Qt draw a busy indicator instead of a percentage.
    m_loading_bar->setRange(0, 0);
    m_loading_bar->setTextVisible(false);
    m_loading_bar->setFixedSize(UI_PX_LOADING_BAR_WIDTH, UI_PX_LOADING_BAR_HEIGHT);
    m_loading_bar->setStyleSheet(loading_bar_qss());
    m_loading_bar->hide();

    m_page_spin = new ReverseSpinBox;
    m_page_spin->setObjectName(QStringLiteral("file_list_page_spin"));
    // One page and disabled, as for an empty list; render_page() raises the maximum and enables
    // the box once there is more than one page.
    m_page_spin->setRange(1, 1);
    m_page_spin->setValue(1);
    m_page_spin->setMinimumHeight(UI_PX_PAGE_SPIN_MIN_HEIGHT);
    m_page_spin->setFont(qfont_ui(Font_Size_PT_CONTROL_TEXT));
    m_page_spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_page_spin->setMinimumWidth(UI_PX_PAGE_SPIN_MIN_WIDTH);
    m_page_spin->setMaximumWidth(UI_PX_PAGE_SPIN_MIN_WIDTH);
    m_page_spin->setEnabled(false);
    m_page_spin->setAccessibleName(QCoreApplication::translate("FileListPanel", "Page"));
    m_page_spin->setToolTip(QCoreApplication::translate("FileListPanel",
        "The page of the file list shown; Page Up and Page Down turn the pages too."));
    auto *page_label = new QLabel(QCoreApplication::translate("FileListPanel", "Page"));
    page_label->setObjectName(QStringLiteral("file_list_page_label"));
    page_label->setFont(qfont_ui(Font_Size_PT_LABEL_TEXT));
    page_label->setBuddy(m_page_spin);

    filter_layout->addWidget(
        build_title_row(section_title(QCoreApplication::translate("FileListPanel", "Files")),
            { m_loading_icon, m_loading_bar }, { page_label, m_page_spin }, UI_PX_FILTER_LABEL_ROW_SPACING,
            UI_PX_ROW_TITLE_HEIGHT));
    lower->addWidget(filter_block);

    m_list_text = build_output_area(new QTextEdit, UI_PX_FILE_LIST_MIN_HEIGHT,
        qfont_mono(Font_Size_PT_BODY_TEXT_OUTPUT), true,
        QCoreApplication::translate("FileListPanel", "No files or folder selected"), true);
    m_list_text->setObjectName(QStringLiteral("file_list_text"));
    m_list_text->setAccessibleName(QCoreApplication::translate("FileListPanel", "Files"));
    lower->addWidget(m_list_text, 1);

    connect(m_folder_btn, &QPushButton::clicked, this, &FileListPanel::select_folder_clicked);
    connect(m_file_btn, &QPushButton::clicked, this, &FileListPanel::select_files_clicked);
    // The panel only passes the change on. Nothing here filters m_entries, so the list stays as it
    // is until set_content() brings a new one.
    connect(m_format_combo, &QComboBox::currentIndexChanged, this, &FileListPanel::format_filter_changed);
    connect(m_page_spin, &QSpinBox::valueChanged, this, &FileListPanel::set_page);
    // Lets eventFilter() see the page keys before the text area uses them for scrolling.
    m_list_text->installEventFilter(this);
}

FormatFilter FileListPanel::format_filter() const
{
    return format_filter_from_index(m_format_combo->currentIndex());
}

// Sets the filter from code without emitting format_filter_changed, which is left to changes made
// by the user. An index out of range goes to the nearest item: with three items, -1 becomes 0 and
// 7 becomes 2.
void FileListPanel::set_format_filter_index(int index)
{
    // An empty combo would give std::clamp an upper bound of -1, below its lower bound, which is
    // undefined behaviour.
    if (m_format_combo->count() == 0)
        return;
    const bool was_blocked = m_format_combo->blockSignals(true);
    m_format_combo->setCurrentIndex(std::clamp(index, 0, m_format_combo->count() - 1));
    m_format_combo->blockSignals(was_blocked);
}

void FileListPanel::set_selection_enabled(bool enabled)
{
    m_folder_btn->setEnabled(enabled);
    m_file_btn->setEnabled(enabled);
}

void FileListPanel::set_filter_enabled(bool enabled)
{
    m_format_combo->setEnabled(enabled);
}

// Replaces the list and starts again at page 1, which keeps m_page valid when the new list is
// shorter. The preview note belongs to the old list and is dropped, so a note for the new one has
// to be set after this call.
void FileListPanel::set_content(const QString &header, const QStringList &entries)
{
    m_preview_note.clear();
    m_header = header;
    m_entries = entries;
    m_page = 1;
    render_page();
}

// Rounds up, so a partly filled last page counts: 501 entries at 250 a page give (501 + 249) / 250
// = 3. An empty list still has one page, which keeps the range 1 to total_pages() valid for
// clamping.
int FileListPanel::total_pages() const
{
    if (m_entries.isEmpty())
        return 1;
    const qsizetype size = std::max(1, m_page_size);
    return int((m_entries.size() + size - 1) / size);
}

// Accepts any number and moves it into range, so callers can pass m_page + 1 on the last page. An
// unchanged page returns early and keeps the scroll position, which a new render would reset.
void FileListPanel::set_page(int page)
{
    const int clamped = std::clamp(page, 1, total_pages());
    if (clamped == m_page)
        return;
    m_page = clamped;
    render_page();
}

void FileListPanel::render_page()
{
    const int pages = total_pages();
    if (m_page_spin) {
        // Signals stay blocked while the box follows m_page. Otherwise, going from page 5 of a
        // long list to a new list of 3 pages, the lower maximum would push the value to 3 and its
        // signal would turn the new list to page 3.
        const bool was_blocked = m_page_spin->blockSignals(true);
        m_page_spin->setMaximum(pages);
        m_page_spin->setValue(std::clamp(m_page, 1, pages));
        m_page_spin->setEnabled(pages > 1);
        m_page_spin->blockSignals(was_blocked);
    }
    if (m_entries.isEmpty()) {
        // A render still in progress must not add its old entries under the new text.
        ++m_render_token;
        if (m_list_text)
            m_list_text->setPlainText(m_header.trimmed());
        return;
    }

    // On page 3 of 501 entries at 250 a page, start is 500 and end is min(750, 501) = 501, so one
    // entry is shown. Folder lines take up places on a page like files do.
    const qsizetype size = std::max(1, m_page_size);
    const qsizetype start = qsizetype(m_page - 1) * size;
    const qsizetype end = std::min(start + size, m_entries.size());
    QStringList header_lines;
    QString header = m_header;
    while (!header.isEmpty() && header.back().isSpace())
        header.chop(1);
    if (!header.isEmpty())
        header_lines.append(header);
    // Folder lines are headings: the total counts the media files alone.
    const auto files = std::count_if(m_entries.cbegin(), m_entries.cend(),
        [](const QString &entry) { return !entry.trimmed().startsWith(QStringLiteral("📁")); });
    header_lines.append(QCoreApplication::translate("FileListPanel", "Page %1/%2 | %n media files | PgUp/PgDn",
        nullptr, int(files))
                            .arg(m_page)
                            .arg(pages));
    if (!m_preview_note.isEmpty())
        header_lines.append(m_preview_note);
    // The empty last item makes the joined header end with a line break; without it the first
    // entry would continue the page line.
    header_lines.append(QString());
    render_text_chunked(header_lines, m_entries.mid(start, end - start));
}

// Adds a line below the page line and renders the current page again from the top. With an empty
// list the note is stored but not displayed.
void FileListPanel::set_preview_note(const QString &note)
{
    if (note == m_preview_note)
        return;
    m_preview_note = note;
    render_page();
}

// Puts the header in place at once and leaves the entries to append_chunk(). m_render_lines and
// m_render_pos hold the progress of the latest render only, so the token has to be raised before
// they are refilled.
void FileListPanel::render_text_chunked(const QStringList &header_lines, const QStringList &page_entries)
{
    const int token = ++m_render_token;
    if (!m_list_text)
        return;
    m_list_text->setPlainText(header_lines.join(QLatin1Char('\n')));
    m_list_text->moveCursor(QTextCursor::Start);
    m_list_text->verticalScrollBar()->setValue(0);
    if (page_entries.isEmpty())
        return;

    const int chunk_size = m_render_chunk_size > 0 ? m_render_chunk_size : 250;
    m_render_lines = page_entries;
    m_render_pos = 0;
    // The panel is the timer's context object, so a pending call is dropped if the panel is
    // destroyed first.
    QTimer::singleShot(0, this, [this, token, chunk_size] { append_chunk(token, chunk_size); });
}

// Adds one portion and schedules the next. With 600 lines and portions of 250 it runs three times,
// adding 250, 250 and 100 lines.
void FileListPanel::append_chunk(int render_token, int chunk_size)
{
    // A newer render has taken over the shared lines and position; going on would mix its entries
    // with this chain's.
    if (render_token != m_render_token || !m_list_text)
        return;
    if (m_render_pos >= m_render_lines.size())
        return;

    const qsizetype count = std::min<qsizetype>(chunk_size, m_render_lines.size() - m_render_pos);
    const QStringList chunk = m_render_lines.mid(m_render_pos, count);
    m_render_pos += int(count);
    const bool more = m_render_pos < m_render_lines.size();

    m_list_text->setUpdatesEnabled(false);
    QTextCursor cursor(m_list_text->document());
    cursor.movePosition(QTextCursor::End);
    // The line break follows a portion only when another one comes, so the text doesn't end in an
    // empty line.
    cursor.insertText(chunk.join(QLatin1Char('\n')) + (more ? QStringLiteral("\n") : QString()));
    // Keeps the view at the top: the cursor follows the text without scrolling the page away.
    const int scroll = m_list_text->verticalScrollBar()->value();
    // Setting the cursor scrolls to the end of the text. With updates off, the jump there and back
    // isn't painted.
    m_list_text->setTextCursor(cursor);
    m_list_text->verticalScrollBar()->setValue(scroll);
    m_list_text->setUpdatesEnabled(true);

    if (more)
        QTimer::singleShot(
            0, this, [this, render_token, chunk_size] { append_chunk(render_token, chunk_size); });
}

// Shows or hides both indicators and runs the icon's timer with them. Calling it again with true
// goes back to the first frame but leaves the running timer alone.
void FileListPanel::set_loading(bool loading)
{
    m_loading_bar->setVisible(loading);
    if (m_loading_icon)
        m_loading_icon->setVisible(loading);
    if (!m_loading_timer)
        return;
    if (loading) {
        m_loading_frame_index = 0;
        if (m_loading_icon)
            m_loading_icon->setText(m_loading_frames.value(0));
        if (!m_loading_timer->isActive())
            m_loading_timer->start();
        // Moves to the second frame as soon as the event loop runs, without waiting for the first
        // 120 ms interval. If loading has ended by then, the tick finds the icon hidden and
        // changes nothing.
        QTimer::singleShot(0, this, [this] { tick_loading_icon(); });
    } else if (m_loading_timer->isActive()) {
        m_loading_timer->stop();
    }
}

void FileListPanel::tick_loading_icon()
{
    // isHidden() reports an explicit hide. The animation therefore goes on while the icon is
    // merely out of sight because a parent isn't shown.
    if (!m_loading_icon || m_loading_icon->isHidden()) {
        if (m_loading_timer)
            m_loading_timer->stop();
        return;
    }
    if (m_loading_frames.isEmpty())
        return;
    m_loading_frame_index = (m_loading_frame_index + 1) % int(m_loading_frames.size());
    m_loading_icon->setText(m_loading_frames.at(m_loading_frame_index));
    // Paints at once instead of queuing an update for the event loop.
    m_loading_icon->repaint();
}

// Turns pages with the keys while the list has the focus. The four page keys are consumed even
// when the page can't change, so they don't scroll the text; other keys reach it as usual.
bool FileListPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched && watched == m_list_text && event && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_PageDown:
            set_page(m_page + 1);
            return true;
        case Qt::Key_PageUp:
            set_page(m_page - 1);
            return true;
        case Qt::Key_Home:
            set_page(1);
            return true;
        case Qt::Key_End:
            set_page(total_pages());
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Lines the filter row up with the "Select Files" button. It reads the widgets' current positions
// and widths, so the result is only meaningful once the panel has been laid out.
void FileListPanel::sync_filter_combo_alignment()
{
    if (!m_filter_label || !m_filter_row || !m_file_btn || !m_format_combo)
        return;
    int hs = m_filter_row->horizontalSpacing();
    if (hs < 0)
        hs = m_filter_row->spacing();
    if (hs < 0)
        hs = 0;

    // "Filter:" ends where the spacing before "Select Files" begins, so the combo's column starts
    // under that button.
    const int label_x = m_filter_label->mapTo(this, QPoint(0, 0)).x();
    // With the label at 0, the button at 206 and a spacing of 6, the label becomes 200 wide. The
    // lower bound of 0 covers a button that is too far left.
    const int target_x = m_file_btn->mapTo(this, QPoint(0, 0)).x();
    const int label_width = std::max(0, target_x - label_x - hs);
    if (m_filter_label->width() != label_width)
        m_filter_label->setFixedWidth(label_width);

    const int bw = m_file_btn->width();
    const int btn_right = m_file_btn->mapTo(this, QPoint(bw, 0)).x();
    if (bw > 0)
        m_filter_row->setColumnMinimumWidth(1, bw);
    m_filter_row->setColumnMinimumWidth(0, label_width);
    m_filter_row->setColumnStretch(0, 0);
    m_filter_row->setColumnStretch(1, 0);

    // The combo's width is a fixed ratio of the page box's width, at least 1 pixel and no wider
    // than the button above it.
    const int page_width = m_page_spin ? m_page_spin->width() : 0;
    const int base = page_width > 0 ? page_width : UI_PX_PAGE_SPIN_MIN_WIDTH;
    int target = std::max(1, static_cast<int>(std::lround(base * UI_RATIO_FILTER_COMBO_TO_PAGE_SPIN)));
    if (bw > 0)
        target = std::min(target, bw);
    if (m_format_combo->width() != target)
        m_format_combo->setFixedWidth(target);

    // Corrects what is left between the right edges of combo and button. If the combo ends 5
    // pixels too far right under a 200 pixel button, the column's minimum becomes 195; 5 too far
    // left gives 205. A difference of one pixel is accepted.
    const int combo_right = m_format_combo->mapTo(this, QPoint(m_format_combo->width(), 0)).x();
    const int delta = combo_right - btn_right;
    if (std::abs(delta) > 1)
        m_filter_row->setColumnMinimumWidth(1, std::max(1, bw - delta));
}
