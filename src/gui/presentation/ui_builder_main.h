#pragma once

#include <QString>

#include <functional>

class MediaRenamerApp;
class QComboBox;
class QSpinBox;
class QTextEdit;
class QWidget;

// Creates every control of the window's central area and stores it on the window.
void build_main_ui(MediaRenamerApp &app, int button_height,
    const std::function<QSpinBox *(QWidget *parent)> &reverse_spin_box_cls);
// Connects the controls' signals to the window's handlers; absent controls are skipped.
void bind_main_ui_events(MediaRenamerApp &app);
// Status line, first layout syncs, stored settings into the controls, first enabling.
void init_main_ui_state(MediaRenamerApp &app);

// A frameless, read-only help view with the help-view sheet at the given size.
QTextEdit *make_tab_textedit(const QString &object_name, int font_size_pt, QWidget *parent = nullptr);

// Gives every item of the combo the alignment, now and whenever items are added, reset or changed,
// and shows the current text with that alignment in a read-only line edit.
void align_combo_items(QComboBox *combo, Qt::Alignment alignment, int left_margin, int right_margin);
