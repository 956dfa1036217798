/*
 * Turns style-sheet templates into finished Qt style sheets. theme_values() builds one shared
 * table of names and formatted values on first use, and fill_qss_template() puts them in place of
 * the %{name} marks. Most sheet functions go through the small fill() helper; the main sheet and
 * the help views' sheet copy the table first, because they add a value known only at run time. The
 * main sheet also depends on an arrow image that is written to a temporary folder when first asked
 * for. The functions return text and leave it to the caller to set it on a widget.
 */
#include "presentation/ui_style_sheets.h"

#include "presentation/ui_metrics.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_typography.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

// Walks the matches from left to right and builds a new string from the text between them and the
// looked-up values. Inserted values are not searched again, so a value containing %{...} would
// stay as it is. With A = 8px and no B, "width: %{A}; x: %{B}" becomes "width: 8px; x: %{B}".
QString fill_qss_template(QString qss_template, const QHash<QString, QString> &values)
{
    // Static, so the pattern is compiled once. A key may hold letters, digits and underscores;
    // something like %{a-b} does not match and is copied as plain text.
    static const QRegularExpression placeholder(QStringLiteral("%\\{([A-Za-z0-9_]+)\\}"));
    QString out;
    out.reserve(qss_template.size());
    // End of the previous match, and so the start of the text not yet copied. For "a%{K}b" the
    // match covers positions 1 to 5: "a" is copied first, last becomes 5, and the tail "b" is
    // added after the loop.
    qsizetype last = 0;
    auto it = placeholder.globalMatch(qss_template);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(qss_template).mid(last, m.capturedStart() - last);
        const auto found = values.constFind(m.captured(1));
        // The lookup tells a missing key from an empty value: a missing key keeps its placeholder,
        // which makes a misspelt name visible in the result, while an empty value removes it.
        out += found != values.constEnd() ? *found : m.captured(0);
        last = m.capturedEnd();
    }
    // Copies what follows the last match. With no match at all, last is still 0 and the whole
    // template comes out unchanged.
    out += QStringView(qss_template).mid(last);
    return out;
}

// The table is built on the first call and then shared for the rest of the run. It is returned as
// a const reference, so a sheet that needs extra keys has to work on its own copy.
const QHash<QString, QString> &theme_values()
{
    static const QHash<QString, QString> values = [] {
        QHash<QString, QString> v;
        // Inserts the text unchanged. It serves the font family lists as well as the colours, and
        // reads them as Latin-1, so such constants must keep to that character set.
        auto color = [&v](const char *name, const char *value) {
            v.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        };
        // Adds the unit here, so 6 becomes "6px" and a template must not write "px" after the
        // placeholder.
        auto px = [&v](const char *name, int value) {
            v.insert(QString::fromLatin1(name), QString::number(value) + QStringLiteral("px"));
        };
        // The key is typed out beside the constant, and the two must be kept equal by hand. A
        // constant without an entry cannot be used in a sheet: UI_COLOR_TITLEBAR_ACTIVE, for
        // example, has none, so its placeholder would remain unfilled.
        color("UI_COLOR_BG_MAIN", UI_COLOR_BG_MAIN);
        color("UI_COLOR_BG_PANEL", UI_COLOR_BG_PANEL);
        color("UI_COLOR_BG_PANEL_HOVER", UI_COLOR_BG_PANEL_HOVER);
        color("UI_COLOR_BORDER", UI_COLOR_BORDER);
        color("UI_COLOR_TEXT_PRIMARY", UI_COLOR_TEXT_PRIMARY);
        color("UI_COLOR_ACCENT", UI_COLOR_ACCENT);
        color("UI_COLOR_TEXT_ON_ACCENT", UI_COLOR_TEXT_ON_ACCENT);
        color("UI_COLOR_OUTPUT_TEXT", UI_COLOR_OUTPUT_TEXT);
        color("UI_COLOR_SCROLLBAR", UI_COLOR_SCROLLBAR);
        color("UI_COLOR_SCROLLBAR_HOVER", UI_COLOR_SCROLLBAR_HOVER);
        color("UI_COLOR_MENU_BG", UI_COLOR_MENU_BG);
        color("UI_COLOR_MENU_HOVER", UI_COLOR_MENU_HOVER);
        color("UI_COLOR_SELECTION_NAMING", UI_COLOR_SELECTION_NAMING);
        color("UI_COLOR_INFO_TEXT_PRIMARY", UI_COLOR_INFO_TEXT_PRIMARY);
        color("UI_FONT_FALLBACK_QSS", UI_FONT_FALLBACK_QSS);
        color("MONO_FONT_FALLBACK_QSS", MONO_FONT_FALLBACK_QSS);
        // A font weight is a bare number in a style sheet, so it bypasses px(); the two font sizes
        // after it go through pt() instead, as they are point sizes.
        v.insert(QStringLiteral("Font_Weight_Emphasis"), QString::number(Font_Weight_Emphasis));
        v.insert(QStringLiteral("Font_Size_PT_TAB_TITLE"), pt(Font_Size_PT_TAB_TITLE));
        v.insert(QStringLiteral("Font_Size_PT_LABEL_TEXT"), pt(Font_Size_PT_LABEL_TEXT));
        px("UI_PX_HEADER_SECTION_PADDING", UI_PX_HEADER_SECTION_PADDING);
        px("UI_PX_GROUPBOX_PADDING_TOP", UI_PX_GROUPBOX_PADDING_TOP);
        px("UI_PX_COMBO_PADDING", UI_PX_COMBO_PADDING);
        px("UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_DEFAULT", UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_DEFAULT);
        px("UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_DEFAULT", UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_DEFAULT);
        px("UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_FILTER", UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_FILTER);
        px("UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_FILTER", UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_FILTER);
        px("UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_TEMPLATE", UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_TEMPLATE);
        px("UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_TEMPLATE", UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_TEMPLATE);
        px("UI_PX_SPINBOX_PADDING_Y", UI_PX_SPINBOX_PADDING_Y);
        px("UI_PX_SPINBOX_PADDING_X", UI_PX_SPINBOX_PADDING_X);
        px("UI_PX_SCROLLBAR_THICKNESS", UI_PX_SCROLLBAR_THICKNESS);
        px("UI_PX_SCROLLBAR_HANDLE_MIN_LENGTH", UI_PX_SCROLLBAR_HANDLE_MIN_LENGTH);
        px("UI_PX_SCROLLBAR_HANDLE_RADIUS", UI_PX_SCROLLBAR_HANDLE_RADIUS);
        px("UI_PX_TAB_MIN_HEIGHT", UI_PX_TAB_MIN_HEIGHT);
        px("UI_PX_TAB_MIN_WIDTH", UI_PX_TAB_MIN_WIDTH);
        px("UI_PX_TAB_PADDING_TOP", UI_PX_TAB_PADDING_TOP);
        px("UI_PX_TAB_PADDING_X", UI_PX_TAB_PADDING_X);
        px("UI_PX_TAB_PADDING_BOTTOM", UI_PX_TAB_PADDING_BOTTOM);
        px("UI_PX_INFO_TIPS_TEXT_PADDING", UI_PX_INFO_TIPS_TEXT_PADDING);
        px("UI_PX_MENU_PADDING", UI_PX_MENU_PADDING);
        px("UI_PX_MENU_ITEM_PADDING_Y", UI_PX_MENU_ITEM_PADDING_Y);
        px("UI_PX_MENU_ITEM_PADDING_X", UI_PX_MENU_ITEM_PADDING_X);
        px("UI_PX_LOADING_BAR_RADIUS", UI_PX_LOADING_BAR_RADIUS);
        return v;
    }();
    return values;
}

namespace {

// Shortcut for templates that need nothing beyond the shared table. A template with a key of its
// own, such as %{size}, must call fill_qss_template() with an extended copy.
QString fill(const char *qss_template)
{
    return fill_qss_template(QString::fromUtf8(qss_template), theme_values());
}

// The thin bar for one orientation: "vertical" bars are thick in width, "horizontal" in height.
QString thin_scrollbar_rules(bool vertical)
{
    // The line buttons get zero height and the page areas are transparent, so just the handle is
    // visible. The disabled rule follows the hover rule and has equal weight, so a disabled handle
    // keeps its normal colour under the mouse.
    static const char *const vertical_rules = R"(
QScrollBar:vertical { background: transparent; width: %{UI_PX_SCROLLBAR_THICKNESS}; margin: 0px; border: none; }
QScrollBar:vertical:disabled { background: transparent; }
QScrollBar::handle:vertical { background: %{UI_COLOR_SCROLLBAR}; min-height: %{UI_PX_SCROLLBAR_HANDLE_MIN_LENGTH}; border-radius: %{UI_PX_SCROLLBAR_HANDLE_RADIUS}; }
QScrollBar::handle:vertical:hover { background: %{UI_COLOR_SCROLLBAR_HOVER}; }
QScrollBar::handle:vertical:disabled { background: %{UI_COLOR_SCROLLBAR}; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; background: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; border: none; }
)";
    // Mirror of the vertical rules with width and height exchanged: thickness sets the height, and
    // the minimum handle length sets min-width. Change both blocks together.
    static const char *const horizontal_rules = R"(
QScrollBar:horizontal { background: transparent; height: %{UI_PX_SCROLLBAR_THICKNESS}; margin: 0px; border: none; }
QScrollBar:horizontal:disabled { background: transparent; }
QScrollBar::handle:horizontal { background: %{UI_COLOR_SCROLLBAR}; min-width: %{UI_PX_SCROLLBAR_HANDLE_MIN_LENGTH}; border-radius: %{UI_PX_SCROLLBAR_HANDLE_RADIUS}; }
QScrollBar::handle:horizontal:hover { background: %{UI_COLOR_SCROLLBAR_HOVER}; }
QScrollBar::handle:horizontal:disabled { background: %{UI_COLOR_SCROLLBAR}; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; border: none; background: none; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; border: none; }
)";
    return fill(vertical ? vertical_rules : horizontal_rules);
}

} // namespace

// Both orientations, as appended to the main sheet.
QString scrollbar_10_qss()
{
    return thin_scrollbar_rules(true) + thin_scrollbar_rules(false);
}

// Leaves the horizontal bar without any rule from this sheet.
QString scrollbar_qss()
{
    return thin_scrollbar_rules(true);
}

// The combo's down arrow is a small 10 x 5 px triangle in the primary text colour, 5 px from the
// right edge. Qt's sheet engine does not mitre a border against a transparent one (the classic
// border triangle comes out as a bar), so the triangle is a tiny image written once per run from
// the palette. Without it the combo simply shows no arrow.
QString combo_arrow_image_path()
{
    // The lambda runs once and its result is kept, including a failure: if the image cannot be
    // written the first time, the path stays empty for the rest of the run.
    static const QString path = [] {
        // Must be static. QTemporaryDir deletes its folder when destroyed, so an ordinary local
        // would remove the image as soon as the lambda returned and leave a path to nothing.
        static QTemporaryDir dir;
        if (!dir.isValid())
            return QString();
        const QString file_path = dir.filePath(QStringLiteral("combo_down_arrow.svg"));
        QFile file(file_path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // The path joins (0,0), (10,0) and (5,5), a triangle pointing down that fills the 10 x 5
        // view box. Its size matches the width and height of the down-arrow rule in main_qss().
        const QString svg = fill_qss_template(QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"5\" viewBox=\"0 0 10 5\">"
            "<path d=\"M0 0 H10 L5 5 Z\" fill=\"%{UI_COLOR_INFO_TEXT_PRIMARY}\"/></svg>"), theme_values());
        const QByteArray bytes = svg.toUtf8();
        // A short write would leave a broken image, so it counts as failure. On success the file
        // is closed, and thereby flushed, when the lambda ends, before a caller gets the path.
        if (file.write(bytes) != bytes.size())
            return QString();
        return file_path;
    }();
    return path;
}

// Builds the sheet anew on each call, but reuses the shared table and the arrow image. The thin
// scroll bar rules, already filled, are appended at the end.
QString main_qss()
{
    // General rules come first and are overridden by those with object names: info_text and
    // tips_text lose the frame given to other text views, and two combos get their own popup
    // padding. These names must equal the widgets' object names. Among rules of equal weight the
    // later one wins, so a popup item both selected and hovered takes the hover background.
    static const char *const window_rules = R"(
QMainWindow { background-color: %{UI_COLOR_BG_MAIN}; }
QGroupBox { background-color: %{UI_COLOR_BG_PANEL}; border: 1px solid %{UI_COLOR_BORDER}; border-radius: 8px; margin-top: 10px; padding-top: %{UI_PX_GROUPBOX_PADDING_TOP}; color: %{UI_COLOR_INFO_TEXT_PRIMARY}; font-weight: %{Font_Weight_Emphasis}; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0px 5px; }
QLabel, QCheckBox { color: %{UI_COLOR_INFO_TEXT_PRIMARY}; }
QTextEdit, QPlainTextEdit { background-color: %{UI_COLOR_BG_MAIN}; color: %{UI_COLOR_OUTPUT_TEXT}; border: 1px solid %{UI_COLOR_BORDER}; border-radius: 5px; font-family: %{MONO_FONT_FALLBACK_QSS}; }
QTableView { background-color: %{UI_COLOR_BG_MAIN}; color: %{UI_COLOR_OUTPUT_TEXT}; border: 1px solid %{UI_COLOR_BORDER}; border-radius: 5px; font-family: %{MONO_FONT_FALLBACK_QSS}; gridline-color: %{UI_COLOR_BORDER}; }
QHeaderView::section { background-color: %{UI_COLOR_BG_PANEL}; color: %{UI_COLOR_INFO_TEXT_PRIMARY}; border: 1px solid %{UI_COLOR_BORDER}; padding: %{UI_PX_HEADER_SECTION_PADDING}; }
QTableView::item:selected { background-color: %{UI_COLOR_SELECTION_NAMING}; color: %{UI_COLOR_INFO_TEXT_PRIMARY}; }
QTextEdit#info_text, QTextEdit#tips_text { background: transparent; border: none; border-radius: 0px; }
QTextEdit#info_text QWidget, QTextEdit#tips_text QWidget { background: transparent; border: none; }
QComboBox { background-color: %{UI_COLOR_BG_PANEL}; color: %{UI_COLOR_INFO_TEXT_PRIMARY}; border: 1px solid %{UI_COLOR_BORDER}; border-radius: 5px; padding: %{UI_PX_COMBO_PADDING}; }
QComboBox QAbstractItemView { background-color: %{UI_COLOR_BG_PANEL}; color: %{UI_COLOR_INFO_TEXT_PRIMARY}; border: 1px solid %{UI_COLOR_BORDER}; selection-background-color: %{UI_COLOR_SELECTION_NAMING}; selection-color: %{UI_COLOR_INFO_TEXT_PRIMARY}; outline: none; }
QComboBox QAbstractItemView::item { padding-left: %{UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_DEFAULT}; padding-right: %{UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_DEFAULT}; }
QComboBox#format_combo QAbstractItemView::item { padding-left: %{UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_FILTER}; padding-right: %{UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_FILTER}; }
QComboBox#rename_template_combo QAbstractItemView::item { padding-left: %{UI_PX_COMBO_POPUP_ITEM_PADDING_LEFT_TEMPLATE}; padding-right: %{UI_PX_COMBO_POPUP_ITEM_PADDING_RIGHT_TEMPLATE}; }
QComboBox QAbstractItemView::item:selected { background-color: %{UI_COLOR_SELECTION_NAMING}; color: %{UI_COLOR_INFO_TEXT_PRIMARY}; }
QComboBox QAbstractItemView::item:hover { background-color: %{UI_COLOR_BG_PANEL_HOVER}; color: %{UI_COLOR_INFO_TEXT_PRIMARY}; }
QComboBox::drop-down { border: none; }
QComboBox::down-arrow { image: %{combo_arrow_image}; width: 10px; height: 5px; margin-right: 5px; }
QSpinBox, QDoubleSpinBox { padding: %{UI_PX_SPINBOX_PADDING_Y} %{UI_PX_SPINBOX_PADDING_X}; }
QSplitter::handle { background: transparent; }
QAbstractScrollArea::corner { background: transparent; border: none; }
)";
    // A copy, because the arrow's value is not a constant and the shared table cannot be changed.
    QHash<QString, QString> values = theme_values();
    const QString arrow = combo_arrow_image_path();
    // Becomes url(...) around the image path, or "none" when there is no image, so the rule stays
    // valid and the combo is drawn without an arrow. Without this entry the placeholder itself
    // would end up in the sheet.
    values.insert(QStringLiteral("combo_arrow_image"),
        arrow.isEmpty() ? QStringLiteral("none") : QStringLiteral("url(%1)").arg(arrow));
    return fill_qss_template(QString::fromUtf8(window_rules), values) + scrollbar_10_qss();
}

QString tab_qss()
{
    // Unselected tabs carry a transparent 3 px top border where the selected one shows the accent
    // colour, so the border takes the same room in both states. Their 2 px top margin sets them
    // slightly lower. The selected tab's bottom border has the pane's background colour, which
    // makes the tab run into its page.
    return fill(R"(
QTabWidget { background: %{UI_COLOR_BG_MAIN}; }
QTabWidget::pane { border: none; background: %{UI_COLOR_BG_MAIN}; }
QTabBar { background: transparent; border: none; qproperty-drawBase: 0; }
QTabBar::tab { color: %{UI_COLOR_INFO_TEXT_PRIMARY}; font-family: %{UI_FONT_FALLBACK_QSS}; font-size: %{Font_Size_PT_TAB_TITLE}; font-weight: %{Font_Weight_Emphasis}; background: %{UI_COLOR_BG_PANEL}; border: 1px solid %{UI_COLOR_BORDER}; border-top: 3px solid transparent; border-top-left-radius: 6px; border-top-right-radius: 6px; padding: %{UI_PX_TAB_PADDING_TOP} %{UI_PX_TAB_PADDING_X} %{UI_PX_TAB_PADDING_BOTTOM} %{UI_PX_TAB_PADDING_X}; margin: 0px; min-height: %{UI_PX_TAB_MIN_HEIGHT}; min-width: %{UI_PX_TAB_MIN_WIDTH}; }
QTabBar::tab:!selected { margin-top: 2px; }
QTabBar::tab:!selected:hover { background: %{UI_COLOR_BG_PANEL_HOVER}; }
QTabBar::tab:selected { background: %{UI_COLOR_BG_MAIN}; border-bottom: 1px solid %{UI_COLOR_BG_MAIN}; border-top: 3px solid %{UI_COLOR_ACCENT}; margin-top: 0px; }
)");
}

// Fills the shared values plus the requested font size, then appends the vertical scroll bar
// rules. The selector is a plain QTextEdit, so the sheet would affect any text view below the
// widget it is set on.
QString tab_textedit_qss(int point_size_pt)
{
    QHash<QString, QString> values = theme_values();
    // The key exists in this copy alone, so views with different sizes do not influence each
    // other.
    values.insert(QStringLiteral("size"), pt(point_size_pt));
    return fill_qss_template(QStringLiteral(R"(
QTextEdit { background: transparent; border: none; color: %{UI_COLOR_INFO_TEXT_PRIMARY}; font-family: %{UI_FONT_FALLBACK_QSS}; font-size: %{size}; padding: %{UI_PX_INFO_TIPS_TEXT_PADDING}; }
QTextEdit::corner { background: transparent; border: none; }
)"),
               values)
        + scrollbar_qss();
}

// For menus, ":selected" is the entry under the mouse or reached by keyboard, hence the hover
// colour. Text keeps the same colour in both states, so the background alone marks the entry.
QString menu_qss()
{
    return fill(R"(
QMenu { background-color: %{UI_COLOR_MENU_BG}; border: 1px solid %{UI_COLOR_BORDER}; padding: %{UI_PX_MENU_PADDING}; }
QMenu::item { color: %{UI_COLOR_TEXT_PRIMARY}; padding: %{UI_PX_MENU_ITEM_PADDING_Y} %{UI_PX_MENU_ITEM_PADDING_X}; background: transparent; }
QMenu::item:selected { background-color: %{UI_COLOR_MENU_HOVER}; color: %{UI_COLOR_TEXT_PRIMARY}; }
QMenu::separator { height: 1px; background: %{UI_COLOR_BORDER}; margin: 4px 8px; }
)");
}

// Sets text and background together, so the bar's contrast does not depend on the platform's
// style.
QString status_bar_qss()
{
    return fill("QStatusBar { color: %{UI_COLOR_TEXT_PRIMARY}; background-color: %{UI_COLOR_BG_PANEL}; }");
}

// Bare declarations without a selector, which Qt applies to the widget the sheet is set on. Such
// text must not be joined with sheets made of selector rules.
QString loading_icon_qss()
{
    return fill("font-weight: %{Font_Weight_Emphasis}; color: %{UI_COLOR_ACCENT};");
}

// Frame and chunk share one radius, so the filled part follows the rounded frame. The radius is
// half of UI_PX_LOADING_BAR_HEIGHT and suits a bar of that height.
QString loading_bar_qss()
{
    return fill(R"(
QProgressBar { border: 1px solid %{UI_COLOR_BORDER}; border-radius: %{UI_PX_LOADING_BAR_RADIUS}; background-color: %{UI_COLOR_BG_PANEL}; }
QProgressBar::chunk { background-color: %{UI_COLOR_ACCENT}; border-radius: %{UI_PX_LOADING_BAR_RADIUS}; }
)");
}

// Also without a selector, so it has to be set on the caption widget itself. Size, weight and
// colour all come from the shared table.
QString preview_caption_qss()
{
    return fill("font-size: %{Font_Size_PT_LABEL_TEXT}; font-weight: %{Font_Weight_Emphasis}; color: %{UI_COLOR_TEXT_PRIMARY};");
}
