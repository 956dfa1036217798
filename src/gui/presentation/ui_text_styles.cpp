/*
 * Builds one-line style-sheet texts for labels: the public functions pick size and colour, while
 * the weight stays at the emphasis value.
 */
#include "presentation/ui_text_styles.h"

namespace {

QString label_style(int weight, int point_size_pt, const QString &color)
{
    // One three-argument arg() fills the markers in a single pass; 600 and 13 give "font-weight:
    // 600; font-size: 13pt;" before the colour.
    return QStringLiteral("font-weight: %1; font-size: %2; color: %3;")
        .arg(QString::number(weight), pt(point_size_pt), color);
}

} // namespace

QString qss_label_section_title()
{
    return label_style(Font_Weight_Emphasis, Font_Size_PT_SECTION_TITLE, QString::fromLatin1(UI_COLOR_TEXT_PRIMARY));
}

QString qss_label_screen_title()
{
    return label_style(Font_Weight_Emphasis, Font_Size_PT_SCREEN_TITLE, QString::fromLatin1(UI_COLOR_TEXT_PRIMARY));
}

QString qss_label_emphasis_text(int point_size_pt, const QString &color)
{
    return label_style(Font_Weight_Emphasis, point_size_pt, color);
}
