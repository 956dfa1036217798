#pragma once

#include <QRect>
#include <QSize>

// Where the window opens and how small it may become, for a screen's available area (the screen
// less its panels). The usual geometry is kept where it fits; otherwise the window takes the
// largest size that fits, centred, and its minimum size never exceeds the area.
struct WindowPlacement {
    QRect geometry; // the window's inner area, title bar not included
    QSize minimum;
};

// An empty area (no screen known) keeps the usual geometry.
WindowPlacement window_placement(const QRect &available);
