/*
 * Holds the long Help texts as untranslated source strings and builds the shown versions on
 * request. A text is first looked up in the translations and only then has its placeholder filled,
 * because the lookup key is the source text with the placeholder still in it. compliance_text also
 * searches the disk for the notices file and words its last line by the result.
 */
#include "records/app_meta.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// The U+2011 non-breaking hyphens keep "third‑party" on one line in the boxes.
const char *const RELEASE_NOTES = QT_TRANSLATE_NOOP("AppMeta",
    "Release Notes (v{version})\n"
    "\n"
    "Vellamorine {version} is the first release.\n"
    "\n"
    "What it brings\n"
    "- Batch rename photos and videos by capture time, read with ExifTool (photos natively with "
    "libexiv2, which gives the same times)\n"
    "- Names with the date, a daily index, the event and place from the folder's name, the capture time "
    "and the camera's own name, in three templates (A1, A2, A3)\n"
    "- Live Photos, raw and JPEG pairs and their sidecar files (.xmp, .aae) keep one index and move "
    "together\n"
    "- Every new name is previewed before anything changes; a rename never replaces a file\n"
    "- If a rename fails, the files it already renamed get their old names back at once\n"
    "- Every run writes a recovery log: undo it at once, or later from Recovery > Run History\n"
    "- A metadata cache that skips files read before, and the command-line companion vellamorine-cli\n"
    "- English and Chinese\n"
    "- Offline by design: no media files or metadata are uploaded");

// QT_TRANSLATE_NOOP only marks the literal for extraction; the lookup happens in compliance_text
// under the same "AppMeta" context. Editing the English here changes the key, so an existing
// translation no longer matches until it is updated, and the English is shown.
const char *const COMPLIANCE_TEXT = QT_TRANSLATE_NOOP("AppMeta",
    "Licenses Compliance\n"
    "\n"
    "Vellamorine is free software under the GNU General Public License, version 3 or (at your "
    "option) any later version (GPL-3.0-or-later). It comes with no warranty.\n"
    "\n"
    "Third\u2011Party Components\n"
    "- Qt 6 (The Qt Company): the window and its toolkit, linked dynamically\n"
    "  GNU LGPL version 3. https://www.qt.io/download-open-source\n"
    "- Exiv2 (libexiv2): reads the capture time of photos, linked dynamically\n"
    "  GNU GPL version 2 or later. https://exiv2.org\n"
    "- SQLite: holds the metadata cache, linked dynamically\n"
    "  Public domain. https://sqlite.org\n"
    "- JSON for Modern C++ (Niels Lohmann): writes the settings file, compiled in\n"
    "  MIT License. https://github.com/nlohmann/json\n"
    "- ExifTool (Phil Harvey): reads media metadata (capture time, duration, etc.), run as a separate "
    "program\n"
    "  ExifTool is free software. You may redistribute and/or modify it under the same terms as Perl "
    "itself\n"
    "  (Artistic License or GNU General Public License, at your option).\n"
    "  https://exiftool.org/#license\n"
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
    "Notices\n"
    "- Each component's licence and where its source is: {notices}");

QString release_notes_text()
{
    // Replaces both occurrences, the one in the title and the one in the first sentence. A
    // translation has to keep {version} spelled exactly so, or the number is left out.
    return QCoreApplication::translate("AppMeta", RELEASE_NOTES)
        .replace(QLatin1String("{version}"), QLatin1String(APP_VERSION));
}

// Needs a living QCoreApplication, since the search starts from the program's own folder.
QString third_party_notices_path()
{
    // Beside the program (a portable copy, the build folder), then where an installation puts its
    // documentation (relative to the program, then the system's place).
    const QDir program(QCoreApplication::applicationDirPath());
    // The first existing file wins, so a copy beside the program hides an installed one. For a
    // program in /opt/x/bin the second candidate is
    // /opt/x/share/doc/vellamorine/THIRD_PARTY_NOTICES.txt.
    for (const QString &candidate : { program.filePath(QStringLiteral("THIRD_PARTY_NOTICES.txt")),
             program.filePath(QStringLiteral("../share/doc/vellamorine/THIRD_PARTY_NOTICES.txt")),
             QStringLiteral("/usr/share/doc/vellamorine/THIRD_PARTY_NOTICES.txt") }) {
        // isFile turns down a folder of that name. Cleaning removes the "bin/.." step of the
        // second candidate, so the box shows a plain path.
        if (QFileInfo(candidate).isFile())
            return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(candidate).absoluteFilePath()));
    }
    // The empty result is how compliance_text knows to use its fallback wording.
    return {};
}

QString compliance_text()
{
    const QString path = third_party_notices_path();
    // The fallback phrase is a translatable text of its own, while a found path is inserted as it
    // is.
    return QCoreApplication::translate("AppMeta", COMPLIANCE_TEXT)
        .replace(QLatin1String("{notices}"),
            path.isEmpty() ? QCoreApplication::translate("AppMeta", "THIRD_PARTY_NOTICES.txt in the source")
                           : path);
}
