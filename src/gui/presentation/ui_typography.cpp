#include "presentation/ui_typography.h"

QFont::Weight ui_font_weight(int weight)
{
    if (weight >= 100) {
        if (weight >= 900)
            return QFont::Black;
        if (weight >= 800)
            return QFont::ExtraBold;
        if (weight >= 700)
            return QFont::Bold;
        if (weight >= 600)
            return QFont::DemiBold;
        if (weight >= 500)
            return QFont::Medium;
        return QFont::Normal;
    }
    // Qt 6 names no weight below 100 (its values are the CSS ones), so such a number is Normal.
    return QFont::Normal;
}

namespace {

QFont make_font(const char *family, int point_size, std::optional<int> weight)
{
    QFont font(QString::fromLatin1(family));
    if (point_size > 0)
        font.setPointSize(point_size);
    if (weight)
        font.setWeight(ui_font_weight(*weight));
    return font;
}

} // namespace

QFont qfont_ui(int point_size, std::optional<int> weight)
{
    return make_font(UI_FONT_PRIMARY, point_size, weight);
}

QFont qfont_mono(int point_size, std::optional<int> weight)
{
    QFont font = make_font(MONO_FONT_PRIMARY, point_size, weight);
    // Where Cascadia Mono is missing the substitute must still be fixed-pitch.
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont qfont_symbol(int point_size, std::optional<int> weight)
{
    return make_font(SYMBOL_FONT_PRIMARY, point_size, weight);
}

QString pt(int point_size)
{
    return QString::number(point_size) + QStringLiteral("pt");
}
