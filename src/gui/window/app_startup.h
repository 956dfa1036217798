#pragma once

#include <QStringList>

class MainWindow;
class QApplication;

// Before the application object exists: high-DPI rounding and the 96-DPI attribute.
void prepare_application_attributes();
// After it exists: the "Fusion" style, the dark palette and the application font.
void apply_application_theme(QApplication &app);
// The language of the stored setting ("system": the locale's), installed before any window exists.
void apply_application_language(QApplication &app);
// The paths given on the command line ("Open with" of a file manager): one folder, or files, as
// plain paths or file URLs. Nothing given selects nothing; a missing path is named in the status bar.
void apply_command_line_paths(MainWindow &window, const QStringList &arguments);
