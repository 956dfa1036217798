#pragma once

#include <QFont>
#include <QString>

#include <optional>

// Font families, point sizes and the font factories of the window. Sizes are points throughout,
// which keeps text crisp under display scaling.
inline constexpr const char *UI_FONT_PRIMARY = "Segoe UI";
inline constexpr const char *UI_FONT_FALLBACK_QSS = "'Segoe UI', 'Inter', 'Helvetica Neue', Arial, sans-serif";
inline constexpr const char *UI_FONT_CALIBRI_FALLBACK_QSS
    = "'Calibri', 'Segoe UI', 'Inter', 'Helvetica Neue', Arial, sans-serif";
inline constexpr const char *SYMBOL_FONT_PRIMARY = "Segoe UI Symbol";
inline constexpr const char *MONO_FONT_PRIMARY = "Cascadia Mono";
inline constexpr const char *MONO_FONT_FALLBACK_QSS
    = "'Cascadia Mono', Consolas, 'SFMono-Regular', Menlo, Monaco, monospace";
inline constexpr int Font_Weight_Emphasis = 600;

inline constexpr int Font_Size_PT_BASE_APP = 11;
inline constexpr int Font_Size_PT_BODY_TEXT = 11;
inline constexpr int Font_Size_PT_BODY_TEXT_OUTPUT = 10;
inline constexpr int Font_Size_PT_CONTROL_TEXT = 10;
inline constexpr int Font_Size_PT_LABEL_TEXT = 11;
inline constexpr int Font_Size_PT_SECTION_TITLE = 13;
inline constexpr int Font_Size_PT_TAB_TITLE = 13;
inline constexpr int Font_Size_PT_SCREEN_TITLE = 15;
inline constexpr int Font_Size_PT_BUTTON_TEXT = 11;
inline constexpr int Font_Size_PT_BUTTON_TEXT_LARGE = 13;
inline constexpr int Font_Size_PT_ICON_BUTTON = 15;

// A weight as a caller may give it: CSS-like 100..1000 numbers, or Qt's own weight values.
// Numbers of 100 and above map down to the named weight they reach (650 is DemiBold, 1000 Black);
// Qt's own weights are such numbers and map to themselves; anything smaller is Normal.
QFont::Weight ui_font_weight(int weight);

QFont qfont_ui(int point_size, std::optional<int> weight = std::nullopt);
QFont qfont_mono(int point_size, std::optional<int> weight = std::nullopt);
QFont qfont_symbol(int point_size, std::optional<int> weight = std::nullopt);

// A point size as style-sheet text: 11 gives "11pt".
QString pt(int point_size);
