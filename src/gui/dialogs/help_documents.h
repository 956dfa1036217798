#pragma once

#include <QString>

// The three help pages of the window, as HTML built from fixed text and the theme's colours,
// fonts and spacing. Built once and never changed.
QString build_quick_guide_html();
QString build_overview_html();
QString build_tips_html();
