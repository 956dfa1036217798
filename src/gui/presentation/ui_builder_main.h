#pragma once

#include "presentation/ui_metrics.h"

#include <QFont>
#include <QList>
#include <QString>

#include <variant>

class QAbstractScrollArea;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QTabWidget;
class QTableView;
class QTextEdit;
class QVBoxLayout;
class QWidget;

// The pieces every part of the window is built from: title rows, labelled controls, button rows,
// output views, the preview tables and the help tabs. They know nothing of the window.

using TitleSource = std::variant<QString, QWidget *>;

// A row with a title (a text or a widget) on the left, widgets after it, a stretch, and widgets
// on the right.
QWidget *build_title_row(const TitleSource &left_title, const QList<QWidget *> &middle_widgets,
    const QList<QWidget *> &right_widgets, int spacing_px = UI_PX_HEADER_ROW_SPACING,
    int min_height_px = UI_PX_ROW_TITLE_HEIGHT);
QLabel *section_title(const QString &text);
// A label and its control; the label is the control's buddy, so a screen reader names it.
// The label names `buddy` for screen readers (the control itself unless given).
QWidget *build_param_row(
    const QString &label_text, QWidget *control, int left_margin = 0, QWidget *buddy = nullptr);

struct ActionItem {
    QWidget *widget;
    int stretch = 1;
    Qt::Alignment alignment = {};
};
QHBoxLayout *build_action_row(const QList<ActionItem> &items, int spacing_px = UI_PX_BUTTON_SPACING);

void apply_thin_scrollbars(QAbstractScrollArea *area);
QTextEdit *build_output_area(QTextEdit *view, int min_height_px, const QFont &font,
    bool apply_scrollbars = true, const QString &placeholder = QString(), bool read_only = true);
QVBoxLayout *vbox(QWidget *owner, int left, int top, int right, int bottom, int spacing);

// A preview table: read-only, one row selected at a time, whole rows at its bottom edge.
QTableView *build_preview_table();

// A frameless, read-only help view with the help-view sheet at the given size.
QTextEdit *make_tab_textedit(const QString &object_name, int font_size_pt, QWidget *parent = nullptr);
// The three help tabs (quick guide, overview, tips), the guide shown.
QTabWidget *build_help_tabs();

// Gives every item of the combo the alignment, now and whenever items are added, reset or changed,
// and shows the current text with that alignment in a read-only line edit.
void align_combo_items(QComboBox *combo, Qt::Alignment alignment, int left_margin, int right_margin);
