/*
 * Gives the window's layout its numbers as compile-time constants: whole pixels under UI_PX,
 * font-relative factors under UI_EM and plain shares or multipliers under UI_RATIO. They reach the
 * window by two paths. Some are read directly by C++ code, such as the default arguments in
 * ui_builder_main.h. Others are entered by name in theme_values(), which appends "px" and lets the
 * style sheets use them as placeholders, so renaming one of those means changing the constant, its
 * key there and the placeholders together. Several values depend on each other without the
 * compiler checking it, so the limits, halves and sums noted below have to be kept by hand.
 */
#pragma once

// Pixel sizes, em sizes and ratios of the window. Font sizes live in ui_typography.

// Window
inline constexpr int UI_PX_WINDOW_INIT_X = 100;
// At its initial place and size the window's inner area reaches x = 100 + 1400 = 1500 and y = 100
// + 900 = 1000.
inline constexpr int UI_PX_WINDOW_INIT_Y = 100;
inline constexpr int UI_PX_WINDOW_INIT_WIDTH = 1400;
inline constexpr int UI_PX_WINDOW_INIT_HEIGHT = 900;
// The minimum has to stay at or below the initial size: 1200 against 1400 in width, 700 against
// 900 in height.
inline constexpr int UI_PX_WINDOW_MIN_WIDTH = 1200;
inline constexpr int UI_PX_WINDOW_MIN_HEIGHT = 700;
// Room kept around the window's inner area for its frame (title bar above, borders elsewhere) when
// the window is fitted to a screen.
inline constexpr int UI_PX_WINDOW_TITLE_ALLOWANCE = 32;
inline constexpr int UI_PX_WINDOW_BORDER_ALLOWANCE = 4;

// Splitters
inline constexpr int UI_MAIN_SPLITTER_STRETCH_LEFT = 5;
inline constexpr int UI_MAIN_SPLITTER_STRETCH_RIGHT = 6;
// 650 to 780 is the same 5 to 6 proportion as the stretch factors above, so change both pairs
// together. The sum, 1430, is more than the initial window width of 1400, so the two cannot both
// be met to the pixel at that size.
inline constexpr int UI_PX_MAIN_SPLITTER_INIT_LEFT = 650;
inline constexpr int UI_PX_MAIN_SPLITTER_INIT_RIGHT = 780;
inline constexpr double UI_RATIO_LEFT_SPLITTER_INIT_UPPER = 0.53;
// The initial share must lie between the two limits: 0.3 <= 0.53 <= 0.6.
inline constexpr double UI_RATIO_LEFT_SPLITTER_LIMIT_MIN = 0.3;
inline constexpr double UI_RATIO_LEFT_SPLITTER_LIMIT_MAX = 0.6;
// This share belongs to the lower part, while the left splitter's belongs to the upper one. It
// must not drop below the limit that follows, 0.25.
inline constexpr double UI_RATIO_RIGHT_SPLITTER_INIT_LOWER = 0.3;
inline constexpr double UI_RATIO_RIGHT_SPLITTER_LIMIT_MIN = 0.25;
// The log's share of the left column while it sits under the file list (help pane hidden).
inline constexpr double UI_RATIO_LEFT_SPLITTER_LOG_SHARE = 0.4;
inline constexpr double UI_RATIO_PREVIEW_SPLITTER_INIT_LEFT = 0.45;
// The limits lie evenly around one half (0.35 and 0.65), so neither side can be squeezed more than
// the other; the initial 0.45 falls between them.
inline constexpr double UI_RATIO_PREVIEW_SPLITTER_LIMIT_MIN = 0.35;
inline constexpr double UI_RATIO_PREVIEW_SPLITTER_LIMIT_MAX = 0.65;
inline constexpr int UI_PX_SPLITTER_HANDLE_MAIN = 8;
inline constexpr int UI_PX_SPLITTER_HANDLE_PREVIEW = 2;

// Margins and spacing
inline constexpr int UI_PX_MAIN_MARGIN = 10;
inline constexpr int UI_PX_MAIN_SPACING = 15;
inline constexpr int UI_PX_SECTION_SPACING = 12;
inline constexpr int UI_PX_ROW_SPACING_MIN = 3;
inline constexpr int UI_PX_ROW_TITLE_HEIGHT = 30;
// The two column minimums add up to 498 + 650 = 1148, which leaves 52 of the 1200 px minimum
// window width for what lies between and around them. Raising either one uses up that reserve.
inline constexpr int UI_PX_LEFT_MIN_WIDTH = 498;
inline constexpr int UI_PX_RIGHT_MIN_WIDTH = 650;
inline constexpr int UI_PX_SPL_LEFT_PANEL_RIGHT_PADDING = 12;
inline constexpr int UI_PX_SPL_RIGHT_PANEL_LEFT_PADDING = 12;
inline constexpr int UI_PX_SPL_LEFT_UPPER_BOTTOM_MARGIN = 16;
inline constexpr int UI_PX_SPL_LEFT_LOWER_TOP_MARGIN = 16;
inline constexpr int UI_PX_SPL_LEFT_LOWER_SPACING = 8;
inline constexpr int UI_PX_SPL_RIGHT_UPPER_BOTTOM_MARGIN = 15;
inline constexpr int UI_PX_SPL_RIGHT_LOWER_TOP_MARGIN = 15;
inline constexpr int UI_PX_FILTER_LABEL_ROW_SPACING = 10;
inline constexpr int UI_PX_HEADER_ROW_SPACING = 10;
inline constexpr int UI_PX_TZ_LABEL_LEFT_MARGIN = 18;
inline constexpr int UI_PX_PREVIEW_COL_INNER_MARGIN = 8;
inline constexpr int UI_PX_PREVIEW_HEADER_RIGHT_LEFT_MARGIN = 8;
inline constexpr int UI_PX_TAB_CONTENT_TOP_MARGIN = 8;

// Buttons
inline constexpr int UI_PX_BUTTON_HEIGHT_MAIN = 38;
inline constexpr int UI_PX_BUTTON_SPACING = 12;
inline constexpr int UI_PX_BUTTON_PADDING_Y = 2;
inline constexpr int UI_PX_BUTTON_PADDING_Y_COMPACT = 0;
inline constexpr int UI_PX_BUTTON_PADDING_X = 15;
inline constexpr int UI_PX_BUTTON_RADIUS = 6;
inline constexpr int UI_PX_BUTTON_PRESSED_PADDING_Y_EXTRA = 1;
// Derived, so it follows the main height: 38 - 4 = 34, still above the 30 px of the other
// controls.
inline constexpr int UI_PX_BUTTON_HEIGHT_COMPACT = UI_PX_BUTTON_HEIGHT_MAIN - 4;
inline constexpr int UI_BTN3D_DELTA_TOP_LIGHTEN = 26;
inline constexpr int UI_BTN3D_DELTA_BOTTOM_DARKEN = 18;
inline constexpr int UI_BTN3D_DELTA_SHADOW_DARKEN = 28;
inline constexpr int UI_BTN3D_DELTA_HOVER_TOP_LIGHTEN = 34;
inline constexpr int UI_BTN3D_DELTA_HOVER_BOTTOM_LIGHTEN = 10;
inline constexpr int UI_BTN3D_DELTA_HOVER_SHADOW_DARKEN = 18;
inline constexpr int UI_BTN3D_DELTA_PRESSED_TOP_DARKEN = 8;
inline constexpr int UI_BTN3D_DELTA_PRESSED_BOTTOM_DARKEN = 22;
// Gradient positions run from 0 to 1, and in each pair the bottom stop must come before the shadow
// stop: 0.65 < 0.85 here, 0.75 < 1.0 for hover, 0.95 < 1.0 for pressed.
inline constexpr double UI_RATIO_BTN3D_STOP_BOTTOM = 0.65;
inline constexpr double UI_RATIO_BTN3D_STOP_SHADOW = 0.85;
inline constexpr double UI_RATIO_BTN3D_HOVER_STOP_BOTTOM = 0.75;
inline constexpr double UI_RATIO_BTN3D_HOVER_STOP_SHADOW = 1.0;
inline constexpr double UI_RATIO_BTN3D_PRESSED_STOP_BOTTOM = 0.95;
inline constexpr double UI_RATIO_BTN3D_PRESSED_STOP_SHADOW = 1.0;

// Controls
inline constexpr int UI_PX_CONTROL_MIN_HEIGHT = 30;
inline constexpr int UI_PX_COMBO_MIN_HEIGHT = UI_PX_CONTROL_MIN_HEIGHT;
inline constexpr int UI_PX_PAGE_SPIN_MIN_HEIGHT = UI_PX_CONTROL_MIN_HEIGHT;
// Written as its own number, so a change of UI_PX_CONTROL_MIN_HEIGHT moves the combo and page
// boxes but not this one.
inline constexpr int UI_PX_NUMBER_SPIN_MIN_HEIGHT = 30;
inline constexpr int UI_PX_COMBO_MIN_WIDTH = 136;
// At this width the filter combo ratio gives 80 * 1.9 = 152, above the general combo minimum of
// 136.
inline constexpr int UI_PX_PAGE_SPIN_MIN_WIDTH = 80;
inline constexpr int UI_PX_NUMBER_SPIN_MIN_WIDTH = 80;
// The same controls on a screen narrower than the window's usual minimum width.
inline constexpr int UI_PX_NUMBER_SPIN_COMPACT_WIDTH = 64;
inline constexpr int UI_PX_SPINBOX_PADDING_Y = 3;
inline constexpr int UI_PX_SPINBOX_PADDING_X = 4;
inline constexpr int UI_PX_COMBO_PADDING = 0;
inline constexpr int UI_PX_COMBO_TEXT_MARGIN_LEFT_FILTER = 12;
inline constexpr int UI_PX_COMBO_TEXT_MARGIN_RIGHT_TEMPLATE = 6;
// A compact combo box: its arrow and the padding of its style around the text.
inline constexpr int UI_PX_COMPACT_COMBO_EXTRA = 40;
inline constexpr int UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_DEFAULT = 6;
inline constexpr int UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_DEFAULT = 6;
// The filter pair is applied to the combo with the object name format_combo and the template pair
// to rename_template_combo; the default pair covers the popups of other combos.
inline constexpr int UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_FILTER = 11;
inline constexpr int UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_FILTER = 0;
inline constexpr int UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_TEMPLATE = 0;
inline constexpr int UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_TEMPLATE = 21;
inline constexpr int UI_PX_HEADER_SECTION_PADDING = 6;
inline constexpr int UI_PX_GROUPBOX_PADDING_TOP = 15;
// The filter combo is this many times as wide as the page box.
inline constexpr double UI_RATIO_FILTER_COMBO_TO_PAGE_SPIN = 1.9;

// Tabs
inline constexpr int UI_PX_TAB_MIN_HEIGHT = 25;
// Style-sheet minimums measure the content alone. With 14 px padding and a 1 px border on each
// side, a tab is at least 130 + 28 + 2 = 160 px wide.
inline constexpr int UI_PX_TAB_MIN_WIDTH = 130;
inline constexpr int UI_PX_TAB_PADDING_TOP = 3;
inline constexpr int UI_PX_TAB_PADDING_X = 14;
inline constexpr int UI_PX_TAB_PADDING_BOTTOM = 5;

// Help documents
inline constexpr int UI_PX_INFO_TIPS_TEXT_PADDING = 6;
inline constexpr int UI_PX_INFO_OVERVIEW_CHIP_CELL_PADDING = 6;
// Em factors grow with the font they are used with: at 10 pt, a gap of 0.4 em is 4 pt.
inline constexpr double UI_EM_INFO_LINE_HEIGHT = 1.2;
inline constexpr double UI_EM_INFO_SECTION_GAP_BOTTOM = 0.4;
inline constexpr double UI_EM_INFO_SUB_GAP_BOTTOM = 0.35;
inline constexpr double UI_EM_INFO_BLOCK_GAP_BOTTOM = 0.5;
inline constexpr double UI_EM_INFO_BLOCK_GAP_TOP = 1.0;
inline constexpr double UI_EM_QUICKGUIDE_SECTION_GAP = 0.8;
inline constexpr double UI_EM_INFO_FONT_SIZE_BODY = 1.0;
inline constexpr double UI_EM_INFO_FONT_SIZE_SECTION_TITLE = 1.1;

// Lists and indicators
inline constexpr int UI_PX_FILE_LIST_MIN_HEIGHT = 150;
inline constexpr int UI_PX_LOADING_ICON_FALLBACK = 14;
inline constexpr int UI_PX_LOADING_BAR_WIDTH = 70;
inline constexpr int UI_PX_LOADING_BAR_HEIGHT = 14;
// Half of the 14 px bar height, which makes the ends full half circles; change it with the height.
inline constexpr int UI_PX_LOADING_BAR_RADIUS = 7;

// Scroll bars
inline constexpr int UI_PX_SCROLLBAR_THICKNESS = 8;
// Used as min-height for vertical bars and min-width for horizontal ones, so the handle stays
// large enough to grab in long documents.
inline constexpr int UI_PX_SCROLLBAR_HANDLE_MIN_LENGTH = 30;
inline constexpr int UI_PX_SCROLLBAR_HANDLE_RADIUS = 3;

// Menus
inline constexpr int UI_PX_MENU_PADDING = 6;
inline constexpr int UI_PX_MENU_ITEM_PADDING_Y = 6;
inline constexpr int UI_PX_MENU_ITEM_PADDING_X = 18;
inline constexpr int UI_PX_MENU_SHADOW_BLUR = 60;
inline constexpr int UI_PX_MENU_SHADOW_OFFSET_Y = 12;
inline constexpr int UI_MENU_SHADOW_ALPHA = 210;
