#include "records/app_meta.h"

#include <QCoreApplication>

// The U+2011 non-breaking hyphens keep "third‑party" on one line in the boxes.
const char *const RELEASE_NOTES = QT_TRANSLATE_NOOP("AppMeta",
    "Release Notes (v{version})\n"
    "\n"
    "Key Features\n"
    "- Batch rename photos/videos by capture time\n"
    "- Optional location/event extraction from folder names\n"
    "- Preview, confirm, run, and undo (with best-effort automatic rollback on errors)\n"
    "- Offline by design: no media files or metadata are uploaded\n"
    "\n"
    "Highlights\n"
    "- v17.0: improved reliability and recoverability; undo log management; portable "
    "configuration");

const char *const COMPLIANCE_TEXT = QT_TRANSLATE_NOOP("AppMeta",
    "Licenses Compliance\n"
    "\n"
    "Third\u2011Party Components\n"
    "- ExifTool (Phil Harvey): used to read media metadata (capture time, duration, etc.)\n"
    "  ExifTool is free software. You may redistribute and/or modify it under the same terms as Perl "
    "itself\n"
    "  (Artistic License or GNU General Public License, at your option).\n"
    "  https://exiftool.org/#license\n"
    "\n"
    "- Qt 6 (The Qt Company): GUI toolkit\n"
    "  Qt is commonly distributed under the GNU LGPL v3, with optional commercial licensing.\n"
    "  If you distribute this software commercially as closed source, you must meet the LGPL obligations "
    "(for "
    "example, allow relinking or replacement of the LGPL components) or use a commercial Qt agreement.\n"
    "  https://doc.qt.io/qt-6/licensing.html\n"
    "\n"
    "Data & Privacy\n"
    "- This software reads only the files and folders you select on your machine. It does not upload media "
    "files or metadata.\n"
    "\n"
    "Usage Notes\n"
    "- This software renames files (path changes), which may affect references in photo libraries, editing "
    "projects, or sync tools.\n"
    "  Please preview first and consider testing on copies.\n"
    "\n"
    "Distribution Note\n"
    "- For packaged releases, see THIRD_PARTY_NOTICES.txt in the application folder for a summary of "
    "third\u2011party components.");

QString release_notes_text()
{
    return QCoreApplication::translate("AppMeta", RELEASE_NOTES)
        .replace(QLatin1String("{version}"), QLatin1String(APP_VERSION));
}

QString compliance_text()
{
    return QCoreApplication::translate("AppMeta", COMPLIANCE_TEXT);
}
