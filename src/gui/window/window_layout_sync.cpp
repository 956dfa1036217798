// The window's splitter proportions and limits, and the filter row's alignment under the
// selection buttons.
#include "window/media_renamer_app.h"

#include "presentation/dotted_splitter.h"
#include "presentation/splitter_layout.h"
#include "presentation/ui_metrics.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

void MediaRenamerApp::init_left_splitter_sizes()
{
    // Without an extent there is nothing to divide yet, so the call does nothing. The starting
    // sizes are set before the limits are derived.
    if (!left_splitter || splitter_extent(left_splitter) <= 0)
        return;
    init_left_split(left_splitter);
    sync_left_splitter_limits();
}

void MediaRenamerApp::init_right_splitter_sizes()
{
    if (!right_splitter || splitter_extent(right_splitter) <= 0)
        return;
    init_right_split(right_splitter);
    sync_right_splitter_limits();
}

void MediaRenamerApp::init_preview_splitter_sizes()
{
    if (!preview_splitter || splitter_extent(preview_splitter) <= 0)
        return;
    init_preview_split(preview_splitter);
    sync_preview_splitter_limits();
}

void MediaRenamerApp::sync_left_splitter_limits()
{
    sync_bounded_split(left_splitter, left_upper_widget, left_lower_widget, UI_RATIO_LEFT_SPLITTER_LIMIT_MIN,
        UI_RATIO_LEFT_SPLITTER_LIMIT_MAX, _left_sizes_syncing);
}

void MediaRenamerApp::sync_right_splitter_limits()
{
    sync_minimum_split(right_splitter, right_upper_widget, right_lower_widget, UI_RATIO_RIGHT_SPLITTER_LIMIT_MIN);
}

void MediaRenamerApp::sync_preview_splitter_limits()
{
    // Returns while a sync is already running, so the header heights are not matched again from
    // inside it.
    if (!preview_splitter || !preview_left_widget || !preview_right_widget || _preview_sizes_syncing
        || splitter_extent(preview_splitter) <= 0)
        return;
    sync_bounded_split(preview_splitter, preview_left_widget, preview_right_widget,
        UI_RATIO_PREVIEW_SPLITTER_LIMIT_MIN, UI_RATIO_PREVIEW_SPLITTER_LIMIT_MAX, _preview_sizes_syncing);
    sync_preview_tables_header_height();
}

// Works from the current positions of the label and the button, mapped into left_widget so that
// they can be compared although their parents may differ. It therefore needs a finished layout to
// give useful widths.
void MediaRenamerApp::sync_filter_combo_alignment()
{
    if (!filter_label || !filter_row || !file_btn || !format_combo || !left_widget)
        return;
    int hs = filter_row->horizontalSpacing();
    // A negative spacing means none was set for that direction. The general spacing is tried next,
    // then 0.
    if (hs < 0)
        hs = filter_row->spacing();
    if (hs < 0)
        hs = 0;

    // "Filter:" ends where the spacing before "Select Files" begins, so the combo's column starts
    // under that button.
    const int label_x = filter_label->mapTo(left_widget, QPoint(0, 0)).x();
    const int target_x = file_btn->mapTo(left_widget, QPoint(0, 0)).x();
    // With the label at 10, the button at 90 and a spacing of 6, the label becomes 74 wide. A
    // button left of the label gives 0, not a negative width.
    const int label_width = std::max(0, target_x - label_x - hs);
    if (filter_label->width() != label_width)
        filter_label->setFixedWidth(label_width);

    const int bw = file_btn->width();
    const int btn_right = file_btn->mapTo(left_widget, QPoint(bw, 0)).x();
    if (bw > 0)
        filter_row->setColumnMinimumWidth(1, bw);
    filter_row->setColumnMinimumWidth(0, label_width);
    filter_row->setColumnStretch(0, 0);
    filter_row->setColumnStretch(1, 0);

    const int page_width = file_list_page_spin ? file_list_page_spin->width() : 0;
    const int base = page_width > 0 ? page_width : UI_PX_PAGE_SPIN_MIN_WIDTH;
    // The list's width follows the page control's, or the usual minimum while that control has no
    // width. It is at least 1 and no wider than the button.
    int target = std::max(1, static_cast<int>(std::lround(base * UI_RATIO_FILTER_COMBO_TO_PAGE_SPIN)));
    if (bw > 0)
        target = std::min(target, bw);
    // Set only when it differs, so an unchanged width does not ask for another layout pass.
    if (format_combo->width() != target)
        format_combo->setFixedWidth(target);

    const int combo_right = format_combo->mapTo(left_widget, QPoint(format_combo->width(), 0)).x();
    // Positive when the list ends right of the button. With a button 100 wide and a list ending 8
    // pixels too far right, the column minimum becomes 92. One pixel of difference is accepted, as
    // rounding can cause it.
    const int delta = combo_right - btn_right;
    if (std::abs(delta) > 1)
        filter_row->setColumnMinimumWidth(1, std::max(1, bw - delta));
}
