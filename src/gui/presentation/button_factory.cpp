#include "presentation/button_factory.h"

#include "presentation/ui_metrics.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_style_sheets.h"
#include "presentation/ui_typography.h"

#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString shift_color(const QString &color, int delta)
{
    if (!color.startsWith(QLatin1Char('#')) || color.size() < 7)
        return color;
    QString out = QStringLiteral("#");
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int channel = color.mid(1 + 2 * i, 2).toInt(&ok, 16);
        if (!ok)
            return color;
        out += QStringLiteral("%1").arg(std::clamp(channel + delta, 0, 255), 2, 16, QLatin1Char('0'));
    }
    return out;
}

bool is_hex_color(const QString &color)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return hex.match(color).hasMatch();
}

QString gradient(const QString &top, double stop_bottom, const QString &bottom, double stop_shadow,
    const QString &shadow)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:%2 %3, stop:%4 %5)")
        .arg(top, QString::number(stop_bottom), bottom, QString::number(stop_shadow), shadow);
}

} // namespace

QString lighten_color(const QString &color, int delta)
{
    return shift_color(color, delta);
}

QString darken_color(const QString &color, int delta)
{
    return shift_color(color, -delta);
}

QString button_style_sheet(const QString &color, int height, bool icon)
{
    const int pad_y = icon ? 0 : (height >= UI_PX_BUTTON_HEIGHT_MAIN ? UI_PX_BUTTON_PADDING_Y : UI_PX_BUTTON_PADDING_Y_COMPACT);
    const int pad_x = icon ? 0 : UI_PX_BUTTON_PADDING_X;
    const int pressed_pad_y = icon ? 0 : pad_y + UI_PX_BUTTON_PRESSED_PADDING_Y_EXTRA;

    QString normal = color;
    QString hover = color;
    QString pressed = color;
    if (is_hex_color(color)) {
        const QString shadow = darken_color(color, UI_BTN3D_DELTA_SHADOW_DARKEN);
        normal = gradient(lighten_color(color, UI_BTN3D_DELTA_TOP_LIGHTEN), UI_RATIO_BTN3D_STOP_BOTTOM,
            darken_color(color, UI_BTN3D_DELTA_BOTTOM_DARKEN), UI_RATIO_BTN3D_STOP_SHADOW, shadow);
        hover = gradient(lighten_color(color, UI_BTN3D_DELTA_HOVER_TOP_LIGHTEN), UI_RATIO_BTN3D_HOVER_STOP_BOTTOM,
            lighten_color(color, UI_BTN3D_DELTA_HOVER_BOTTOM_LIGHTEN), UI_RATIO_BTN3D_HOVER_STOP_SHADOW,
            darken_color(color, UI_BTN3D_DELTA_HOVER_SHADOW_DARKEN));
        pressed = gradient(darken_color(color, UI_BTN3D_DELTA_PRESSED_TOP_DARKEN),
            UI_RATIO_BTN3D_PRESSED_STOP_BOTTOM, darken_color(color, UI_BTN3D_DELTA_PRESSED_BOTTOM_DARKEN),
            UI_RATIO_BTN3D_PRESSED_STOP_SHADOW, shadow);
    }

    QHash<QString, QString> values = theme_values();
    values.insert(QStringLiteral("normal"), normal);
    values.insert(QStringLiteral("hover"), hover);
    values.insert(QStringLiteral("pressed"), pressed);
    values.insert(QStringLiteral("text"), QString::fromLatin1(UI_COLOR_BUTTON_TEXT));
    values.insert(QStringLiteral("disabled_bg"), QString::fromLatin1(UI_COLOR_DISABLED_BG));
    values.insert(QStringLiteral("disabled_text"), QString::fromLatin1(UI_COLOR_DISABLED_TEXT));
    values.insert(QStringLiteral("radius"), QString::number(UI_PX_BUTTON_RADIUS) + QStringLiteral("px"));
    values.insert(QStringLiteral("pad_y"), QString::number(pad_y) + QStringLiteral("px"));
    values.insert(QStringLiteral("pad_x"), QString::number(pad_x) + QStringLiteral("px"));
    values.insert(QStringLiteral("pressed_pad_y"), QString::number(pressed_pad_y) + QStringLiteral("px"));
    // Later rules win when several states hold: pressed over disabled over focus over hover over
    // normal. The focused button wears a ring, so a keyboard user sees where Space or Return goes.
    return fill_qss_template(QStringLiteral(R"(
QPushButton { background: %{normal}; color: %{text}; border: none; border-radius: %{radius}; padding: %{pad_y} %{pad_x}; font-weight: %{Font_Weight_Emphasis}; }
QPushButton:hover { background: %{hover}; }
QPushButton:focus { border: 2px solid %{text}; }
QPushButton:disabled { background: %{disabled_bg}; color: %{disabled_text}; border: none; }
QPushButton:pressed { background: %{pressed}; padding: %{pressed_pad_y} %{pad_x}; }
)"),
        values);
}

QPushButton *create_button(const QString &text, const QString &color, bool large, std::optional<int> height,
    QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(qfont_ui(large ? Font_Size_PT_BUTTON_TEXT_LARGE : Font_Size_PT_BUTTON_TEXT));
    const int h = std::max(1, height.value_or(UI_PX_BUTTON_HEIGHT_MAIN));
    button->setFixedHeight(h);
    button->setStyleSheet(button_style_sheet(color, h));
    return button;
}

void make_icon_button(QPushButton *button, const QString &color, int side)
{
    if (!button)
        return;
    button->setFixedSize(side, side);
    button->setFont(qfont_symbol(Font_Size_PT_ICON_BUTTON));
    button->setStyleSheet(button_style_sheet(color, side, true));
}
