#pragma once

#include <QString>

#include <optional>

class QPushButton;
class QWidget;

// Every push button of the window comes from here, so all share one raised look: a vertical
// gradient ending in a darker foot band, brighter under the mouse, darker while pressed, flat
// grey when disabled. All colours derive from one base colour.

// Each channel of a "#rrggbb" colour moved by delta and held within 0..255; any other text is
// returned unchanged.
QString lighten_color(const QString &color, int delta = 40);
QString darken_color(const QString &color, int delta = 40);

// The sheet of a button of the given base colour and height. A base that is not "#" and six hex
// digits gives flat faces of that colour. `icon` gives the square variant with no padding at all.
QString button_style_sheet(const QString &color, int height, bool icon = false);

// A push button with the window's button look, its height fixed (38 px unless given).
QPushButton *create_button(const QString &text, const QString &color, bool large = false,
    std::optional<int> height = std::nullopt, QWidget *parent = nullptr);

// Turns a button made by create_button into the square symbol button (the download arrow).
void make_icon_button(QPushButton *button, const QString &color, int side);
