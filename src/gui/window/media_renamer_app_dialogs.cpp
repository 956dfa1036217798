// The window's information dialogs (Help menu).
#include "window/media_renamer_app.h"

void MediaRenamerApp::show_about() { }
void MediaRenamerApp::show_release_notes() { }
void MediaRenamerApp::show_compliance() { }
void MediaRenamerApp::show_supported_media_formats() { }
void MediaRenamerApp::show_exiftool_setup() { }
