// The window's first geometry on screens smaller than the usual window.
#include "window/window_geometry.h"

#include "presentation/dotted_splitter.h"
#include "presentation/ui_metrics.h"
#include "window/media_renamer_app.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

WindowPlacement window_placement(const QRect &available)
{
    const QRect usual(UI_PX_WINDOW_INIT_X, UI_PX_WINDOW_INIT_Y, UI_PX_WINDOW_INIT_WIDTH, UI_PX_WINDOW_INIT_HEIGHT);
    const QSize usual_minimum(UI_PX_WINDOW_MIN_WIDTH, UI_PX_WINDOW_MIN_HEIGHT);
    // The title bar sits above the inner area and must fit as well.
    const auto with_title = [](const QRect &inner) {
        return inner.adjusted(0, -UI_PX_WINDOW_TITLE_ALLOWANCE, 0, 0);
    };
    if (available.isEmpty() || available.contains(with_title(usual)))
        return {usual, usual_minimum};

    const QSize room(available.width(), std::max(1, available.height() - UI_PX_WINDOW_TITLE_ALLOWANCE));
    const QSize size = usual.size().boundedTo(room);
    QRect outer(QPoint(0, 0), QSize(size.width(), size.height() + UI_PX_WINDOW_TITLE_ALLOWANCE));
    outer.moveCenter(available.center());
    const QRect geometry = outer.adjusted(0, UI_PX_WINDOW_TITLE_ALLOWANCE, 0, 0);
    return {geometry, usual_minimum.boundedTo(room)};
}

void MediaRenamerApp::fit_into_available_area(const QRect &available)
{
    const WindowPlacement placement = window_placement(available);
    // The columns' own minimum widths add up to the usual minimum: on a narrower area they share
    // what there is in the same proportion.
    const int usual_columns = UI_PX_LEFT_MIN_WIDTH + UI_PX_RIGHT_MIN_WIDTH;
    const int handle = splitter ? splitter->handleWidth() : UI_PX_SPLITTER_HANDLE_MAIN;
    const int room = placement.minimum.width() - 2 * UI_PX_MAIN_MARGIN - handle;
    const int left = std::min(UI_PX_LEFT_MIN_WIDTH, room * UI_PX_LEFT_MIN_WIDTH / usual_columns);
    const int right = std::min(UI_PX_RIGHT_MIN_WIDTH, room - left);
    if (left_widget)
        left_widget->setMinimumWidth(std::max(0, left));
    if (splitter && splitter->count() > 1)
        splitter->widget(1)->setMinimumWidth(std::max(0, right));
    setMinimumSize(placement.minimum);
    setGeometry(placement.geometry);
}

std::function<QRect()> MediaRenamerApp::available_area_seam;

QRect MediaRenamerApp::screen_available_area()
{
    if (available_area_seam)
        return available_area_seam();
    QScreen *screen = QGuiApplication::screenAt(QPoint(UI_PX_WINDOW_INIT_X, UI_PX_WINDOW_INIT_Y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
