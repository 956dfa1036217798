#pragma once

class QApplication;

// Before the application object exists: high-DPI rounding and the 96-DPI attribute.
void prepare_application_attributes();
// After it exists: the "Fusion" style, the dark palette and the application font.
void apply_application_theme(QApplication &app);
