#include "presentation/splitter_layout.h"

#include "presentation/ui_metrics.h"

#include <QSplitter>
#include <QWidget>

#include <algorithm>

int splitter_extent(const QSplitter *splitter)
{
    if (!splitter)
        return 0;
    return splitter->orientation() == Qt::Vertical ? splitter->height() : splitter->width();
}

namespace {

// The handle's pixels come off the second part, so Qt keeps the first part exactly as computed.
void set_first_part(QSplitter *splitter, int total, int first)
{
    splitter->setSizes({first, std::max(0, total - first - splitter->handleWidth())});
}

void set_extent_limits(QWidget *widget, Qt::Orientation orientation, int minimum, int maximum)
{
    if (orientation == Qt::Vertical) {
        widget->setMinimumHeight(minimum);
        widget->setMaximumHeight(maximum);
    } else {
        widget->setMinimumWidth(minimum);
        widget->setMaximumWidth(maximum);
    }
}

} // namespace

void init_left_split(QSplitter *splitter)
{
    const int total = splitter_extent(splitter);
    if (total <= 0)
        return;
    set_first_part(splitter, total, static_cast<int>(total * UI_RATIO_LEFT_SPLITTER_INIT_UPPER));
}

void init_right_split(QSplitter *splitter)
{
    const int total = splitter_extent(splitter);
    if (total <= 0)
        return;
    const int lower = static_cast<int>(total * UI_RATIO_RIGHT_SPLITTER_INIT_LOWER);
    const int upper = std::max(0, std::max(0, total - lower) - UI_PX_HEADER_ROW_SPACING);
    set_first_part(splitter, total, upper);
}

void init_preview_split(QSplitter *splitter)
{
    const int total = splitter_extent(splitter);
    if (total <= 0)
        return;
    set_first_part(splitter, total, static_cast<int>(total * UI_RATIO_PREVIEW_SPLITTER_INIT_LEFT));
}

void sync_bounded_split(QSplitter *splitter, QWidget *first, QWidget *second, double min_ratio, double max_ratio,
    bool &syncing)
{
    if (!splitter || !first || !second || syncing)
        return;
    const int total = splitter_extent(splitter);
    if (total <= 0)
        return;
    const int first_min = static_cast<int>(total * min_ratio);
    const int first_max = static_cast<int>(total * max_ratio);
    const int second_min = std::max(0, total - first_max);
    const int second_max = std::max(0, total - first_min);
    set_extent_limits(first, splitter->orientation(), first_min, first_max);
    set_extent_limits(second, splitter->orientation(), second_min, second_max);

    const QList<int> sizes = splitter->sizes();
    if (sizes.size() != 2)
        return;
    if (sizes[0] >= first_min && sizes[0] <= first_max)
        return;
    syncing = true;
    set_first_part(splitter, total, std::clamp(sizes[0], first_min, first_max));
    syncing = false;
}

void sync_minimum_split(QSplitter *splitter, QWidget *first, QWidget *second, double min_ratio)
{
    if (!splitter || !first || !second)
        return;
    const int total = splitter_extent(splitter);
    if (total <= 0)
        return;
    const int minimum = static_cast<int>(total * min_ratio);
    if (splitter->orientation() == Qt::Vertical) {
        first->setMinimumHeight(minimum);
        second->setMinimumHeight(minimum);
    } else {
        first->setMinimumWidth(minimum);
        second->setMinimumWidth(minimum);
    }
}
