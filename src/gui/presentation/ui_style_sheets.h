#pragma once

#include <QHash>
#include <QString>

// Style sheets of the window, written as templates with %{name} placeholders and filled from the
// palette, metric and typography values, so no view writes a colour of its own.

// Replaces every %{key} of the template by its value; unknown keys stay as written.
QString fill_qss_template(QString qss_template, const QHash<QString, QString> &values);

// The values every sheet may use: colour, metric and font names (the constants' names).
const QHash<QString, QString> &theme_values();

QString main_qss();
// The combo boxes' down-arrow image, written once per run from the palette; empty if it cannot be.
QString combo_arrow_image_path();
QString tab_qss();
// Thin scroll bars: both orientations, and the vertical one alone for the help views.
QString scrollbar_10_qss();
QString scrollbar_qss();
// The help views' sheet at a point size.
QString tab_textedit_qss(int point_size_pt);
QString menu_qss();
QString status_bar_qss();
QString loading_icon_qss();
QString loading_bar_qss();
QString preview_caption_qss();
