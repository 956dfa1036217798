// How the window shares its room: the splitters' proportions, the help pane and the log's fold.
#include "window/main_window.h"

#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "presentation/coalescing_timer.h"
#include "presentation/dotted_splitter.h"
#include "presentation/splitter_layout.h"
#include "presentation/ui_metrics.h"

#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

void MainWindow::schedule_layout_syncs()
{
    start_unless_running(m_filter_sync_timer);
    start_unless_running(m_left_sync_timer);
    start_unless_running(m_right_sync_timer);
    m_preview->schedule_sync_splitter_limits();
    m_preview->schedule_sync_header_height();
}

bool MainWindow::is_log_beside_file_list() const
{
    return !m_log->is_log_block_docked();
}

void MainWindow::init_left_splitter_sizes()
{
    const int total = splitter_extent(m_left_splitter);
    if (total <= 0)
        return;
    if (!is_log_beside_file_list()) {
        init_left_split(m_left_splitter);
        sync_left_splitter_limits();
        return;
    }
    // The file list over the log: the log takes its share, or its title row when folded.
    sync_left_splitter_limits();
    QWidget *block = m_log->log_block();
    const int handle = m_left_splitter->handleWidth();
    const int log = m_log->is_log_folded() ? block->maximumHeight()
                                           : static_cast<int>(total * UI_RATIO_LEFT_SPLITTER_LOG_SHARE);
    m_left_splitter->setSizes({ 0, std::max(0, total - log - handle), log });
}

void MainWindow::init_right_splitter_sizes()
{
    const int total = splitter_extent(m_right_splitter);
    if (total <= 0)
        return;
    sync_right_splitter_limits();
    if (m_log->maximumHeight() < QWIDGETSIZE_MAX) {
        // Only the progress bar (and a folded log's title row) below: the preview takes the rest.
        const int log = m_log->maximumHeight();
        m_right_splitter->setSizes({ std::max(0, total - log - m_right_splitter->handleWidth()), log });
    } else {
        init_right_split(m_right_splitter);
    }
    sync_right_splitter_limits();
}

void MainWindow::set_help_pane_collapsed(bool collapsed)
{
    QWidget *help = m_left_splitter->widget(0);
    if (help->isHidden() == collapsed)
        return;
    QWidget *block = m_log->log_block();
    if (collapsed) {
        m_main_sizes_before_collapse = m_splitter->sizes();
        help->hide();
        // The file list and the log share the column; the preview takes the whole right column.
        m_file_list->setMinimumHeight(0);
        m_file_list->setMaximumHeight(QWIDGETSIZE_MAX);
        m_left_splitter->addWidget(block);
        block->show();
        // Copy, Save and Clear go under the log's title where one row would widen the column.
        m_log->set_log_buttons_below_title(false);
        m_log->set_log_buttons_below_title(
            block->minimumSizeHint().width() > m_file_list->minimumSizeHint().width());
        const QList<int> sizes = m_splitter->sizes();
        if (sizes.size() == 2) {
            const int total = sizes.at(0) + sizes.at(1);
            const int left = std::min(sizes.at(0), m_left_column->minimumSizeHint().width());
            m_splitter->setSizes({ left, total - left });
        }
    } else {
        block->setMinimumHeight(0);
        block->setMaximumHeight(QWIDGETSIZE_MAX);
        m_log->set_log_buttons_below_title(false);
        m_log->dock_log_block();
        help->show();
        if (m_main_sizes_before_collapse.size() == 2)
            m_splitter->setSizes(m_main_sizes_before_collapse);
    }
    init_left_splitter_sizes();
    init_right_splitter_sizes();
    schedule_layout_syncs();
}

void MainWindow::sync_left_splitter_limits()
{
    if (!is_log_beside_file_list()) {
        sync_bounded_split(m_left_splitter, m_left_splitter->widget(0), m_file_list,
            UI_RATIO_LEFT_SPLITTER_LIMIT_MIN, UI_RATIO_LEFT_SPLITTER_LIMIT_MAX, m_left_sizes_syncing);
        return;
    }
    // Each keeps what its own rows need; a folded log only its title row.
    QWidget *block = m_log->log_block();
    const int folded = m_log->is_log_folded() ? block->minimumSizeHint().height() : 0;
    block->setMinimumHeight(folded);
    block->setMaximumHeight(folded > 0 ? folded : QWIDGETSIZE_MAX);
}

void MainWindow::sync_right_splitter_limits()
{
    const int total = splitter_extent(m_right_splitter);
    if (total <= 0)
        return;
    // A short window draws its rows closer together, so the log keeps a few lines beside the rows.
    const bool compact = height() < UI_PX_WINDOW_MIN_HEIGHT;
    m_preview->set_compact(compact);
    m_log->set_compact(compact);

    const int handle = m_right_splitter->handleWidth();
    const int log_needs = m_log->minimumSizeHint().height();
    // The preview keeps a good share, and never less than its tables' rows need.
    const int preview_wants
        = std::max(m_preview->minimumSizeHint().height(), int(total * UI_RATIO_RIGHT_SPLITTER_LIMIT_MIN));
    if (m_log->is_log_folded() || is_log_beside_file_list()) {
        // Only the progress bar (and a folded log's title row): its height and no more.
        m_log->setMinimumHeight(log_needs);
        m_log->setMaximumHeight(log_needs);
        m_preview->setMinimumHeight(std::min(preview_wants, std::max(0, total - handle - log_needs)));
        return;
    }
    // The log's lines give way to the tables' rows when both do not fit, down to its title rows.
    const int log_floor = log_needs - m_log->log_view()->minimumHeight();
    const int preview = std::min(preview_wants, std::max(0, total - handle - log_floor));
    m_preview->setMinimumHeight(preview);
    m_log->setMinimumHeight(std::clamp(total - handle - preview, log_floor, log_needs));
    m_log->setMaximumHeight(QWIDGETSIZE_MAX);
}

void MainWindow::set_log_folded(bool)
{
    if (is_log_beside_file_list())
        init_left_splitter_sizes();
    else
        init_right_splitter_sizes();
    schedule_layout_syncs();
}
