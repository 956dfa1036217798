#pragma once

#include <QString>

#include "presentation/ui_palette.h"
#include "presentation/ui_typography.h"

// Ready-made label styles: three declarations each (weight, size in points, colour).
QString qss_label_section_title();
QString qss_label_screen_title();
QString qss_label_emphasis_text(int point_size_pt = Font_Size_PT_LABEL_TEXT,
    const QString &color = QString::fromLatin1(UI_COLOR_TEXT_PRIMARY));
