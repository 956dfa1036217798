#pragma once

// The one source of colour values of the window. Views name these constants; style sheets are
// filled from them. Colours are #RRGGBB text.
inline constexpr const char *UI_COLOR_BG_MAIN = "#1e1e1e";
inline constexpr const char *UI_COLOR_TITLEBAR_ACTIVE = "#171717";
inline constexpr const char *UI_COLOR_TITLEBAR_INACTIVE = "#202020";
inline constexpr const char *UI_COLOR_BG_PANEL = "#2d2d2d";
inline constexpr const char *UI_COLOR_BG_PANEL_HOVER = "#333333";
inline constexpr const char *UI_COLOR_BORDER = "#3d3d3d";
inline constexpr const char *UI_COLOR_TEXT_PRIMARY = "#e0e0e0";
inline constexpr const char *UI_COLOR_TEXT_ON_ACCENT = "#ffffff";
inline constexpr const char *UI_COLOR_DISABLED_TEXT = "#888888";
inline constexpr const char *UI_COLOR_ACCENT = "#007acc";
inline constexpr const char *UI_COLOR_DISABLED_BG = "#555555";
inline constexpr const char *UI_COLOR_OUTPUT_TEXT = "#00ff00";
inline constexpr const char *UI_COLOR_SCROLLBAR = "#555555";
inline constexpr const char *UI_COLOR_SCROLLBAR_HOVER = "#777777";
inline constexpr const char *UI_COLOR_ACTION_SELECT = "#494848";
inline constexpr const char *UI_COLOR_ACTION_PREVIEW = "#2196F3";
inline constexpr const char *UI_COLOR_ACTION_RENAME = "#4CAF50";
inline constexpr const char *UI_COLOR_ACTION_UNDO = "#FF5050";
inline constexpr const char *UI_COLOR_MENU_BG = "#222222";
inline constexpr const char *UI_COLOR_MENU_HOVER = "#25333F";
inline constexpr const char *UI_COLOR_SELECTION_NAMING = UI_COLOR_MENU_HOVER;
inline constexpr const char *UI_COLOR_INFO_TEXT_PRIMARY = "#D0D6DE";
inline constexpr const char *UI_COLOR_INFO_TEXT_MUTED = "#888888";

// Filename segment pills of the help tabs.
inline constexpr const char *UI_COLOR_INFO_SEG_DATE_BG = "#58aef0";
inline constexpr const char *UI_COLOR_INFO_SEG_DATE_FG = "#0e2945";
inline constexpr const char *UI_COLOR_INFO_SEG_INDEX_BG = "#bfbced";
inline constexpr const char *UI_COLOR_INFO_SEG_INDEX_FG = "#3C3489";
inline constexpr const char *UI_COLOR_INFO_SEG_LOCATION_BG = "#b2ebd7";
inline constexpr const char *UI_COLOR_INFO_SEG_LOCATION_FG = "#085041";
inline constexpr const char *UI_COLOR_INFO_SEG_MOMENT_BG = "#a1e657";
inline constexpr const char *UI_COLOR_INFO_SEG_MOMENT_FG = "#2a4d06";
inline constexpr const char *UI_COLOR_INFO_SEG_TIME_BG = "#b0e8f5";
inline constexpr const char *UI_COLOR_INFO_SEG_TIME_FG = "#133771";
inline constexpr const char *UI_COLOR_INFO_SEG_ORIGINAL_BG = "#c3c1c1";
inline constexpr const char *UI_COLOR_INFO_SEG_ORIGINAL_FG = "#444441";
inline constexpr const char *UI_COLOR_INFO_TAG_NOTE_FG = "#7ecb7e";

// Base colours written where they are used in the original design rather than named: the
// grey-blue of the download and log buttons, the orange of "Stop", and push-button text.
inline constexpr const char *UI_COLOR_ACTION_NEUTRAL = "#607D8B";
inline constexpr const char *UI_COLOR_ACTION_STOP = "#FF9800";
inline constexpr const char *UI_COLOR_BUTTON_TEXT = "#ffffff";
// Progress-bar theme of an undo run.
inline constexpr const char *UI_COLOR_PROGRESS_UNDO = "#3d3d3d";
