// The window's first geometry on screens smaller than the usual window.
#include "window/window_geometry.h"

#include "presentation/column_widget.h"
#include "presentation/dotted_splitter.h"
#include "presentation/ui_metrics.h"
#include "window/main_window.h"

#include "panels/log_panel.h"
#include "panels/rename_settings_panel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

WindowPlacement window_placement(const QRect &available)
{
    const QRect usual(UI_PX_WINDOW_INIT_X, UI_PX_WINDOW_INIT_Y, UI_PX_WINDOW_INIT_WIDTH, UI_PX_WINDOW_INIT_HEIGHT);
    const QSize usual_minimum(UI_PX_WINDOW_MIN_WIDTH, UI_PX_WINDOW_MIN_HEIGHT);
    // The frame the desktop draws around the inner area must fit as well.
    const QMargins frame(UI_PX_WINDOW_BORDER_ALLOWANCE, UI_PX_WINDOW_TITLE_ALLOWANCE, UI_PX_WINDOW_BORDER_ALLOWANCE,
        UI_PX_WINDOW_BORDER_ALLOWANCE);
    if (available.isEmpty() || available.contains(usual.marginsAdded(frame)))
        return {usual, usual_minimum};

    const QRect room_rect = available.marginsRemoved(frame);
    const QSize room(std::max(1, room_rect.width()), std::max(1, room_rect.height()));
    QRect geometry(QPoint(0, 0), usual.size().boundedTo(room));
    QRect outer = geometry.marginsAdded(frame);
    outer.moveCenter(available.center());
    geometry = outer.marginsRemoved(frame);
    return {geometry, usual_minimum.boundedTo(room)};
}

void MainWindow::fit_into_available_area(const QRect &available)
{
    const WindowPlacement placement = window_placement(available);
    // Narrower than usual: the number controls of the rename row take less room, and the columns
    // share what there is. Each column then keeps what its own rows need at least (measured by its
    // layout once the style has set the fonts, so no label is cut short); the left one, whose lists
    // scroll, gives way first.
    const bool narrow = placement.minimum.width() < UI_PX_WINDOW_MIN_WIDTH;
    const int number_width = narrow ? UI_PX_NUMBER_SPIN_COMPACT_WIDTH : UI_PX_NUMBER_SPIN_MIN_WIDTH;
    for (QAbstractSpinBox *control : {static_cast<QAbstractSpinBox *>(m_settings_panel->digits_spin()),
             static_cast<QAbstractSpinBox *>(m_settings_panel->tz_offset_spin())}) {
        // Compact: as wide as the box's own text and arrows need.
        control->setMinimumWidth(narrow ? 0 : number_width);
    }
    // A compact template list is as wide as its items and arrow need.
    QComboBox *templates = m_settings_panel->template_combo();
    // Its text sits right of a margin, before the arrow: room for the widest id with both.
    const int compact_template = templates->fontMetrics().horizontalAdvance(QStringLiteral("A3"))
        + UI_PX_COMBO_TEXT_MARGIN_RIGHT_TEMPLATE + UI_PX_COMPACT_COMBO_EXTRA;
    templates->setMinimumWidth(narrow ? compact_template : number_width);
    templates->setMaximumWidth(narrow ? QWIDGETSIZE_MAX : number_width);
    auto *left_column = dynamic_cast<ColumnWidget *>(m_left_column);
    auto *right_column = m_splitter->count() > 1 ? dynamic_cast<ColumnWidget *>(m_splitter->widget(1)) : nullptr;
    if (left_column && right_column) {
        left_column->set_floor_width(narrow ? 0 : UI_PX_LEFT_MIN_WIDTH);
        right_column->set_floor_width(narrow ? 0 : UI_PX_RIGHT_MIN_WIDTH);
    }
    setMinimumSize(placement.minimum);
    setGeometry(placement.geometry);
    // On a short screen the log starts folded: the preview's tables get its height (the progress
    // bar stays, and the log unfolds with one click).
    if (placement.minimum.height() < UI_PX_WINDOW_MIN_HEIGHT)
        m_log->log_toggle()->setChecked(false);
}

std::function<QRect()> MainWindow::available_area_seam;

QRect MainWindow::screen_available_area()
{
    if (available_area_seam)
        return available_area_seam();
    QScreen *screen = QGuiApplication::screenAt(QPoint(UI_PX_WINDOW_INIT_X, UI_PX_WINDOW_INIT_Y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
