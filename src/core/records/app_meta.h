#pragma once

#include <QString>

// The program's name, version and the long texts of its Help boxes. Plain text, so the
// command-line tool can show them too.
inline constexpr const char *APP_NAME = "Vellamorine";
// One version for the window, the command-line tool and the packages: the build's project version.
inline constexpr const char *APP_VERSION = VELLAMORINE_VERSION;

// Release notes with the placeholder {version}; no leading or trailing line feeds.
extern const char *const RELEASE_NOTES;
// The licence, third-party and privacy notice, with the placeholder {notices}; no leading or
// trailing line feeds.
extern const char *const COMPLIANCE_TEXT;

// RELEASE_NOTES in the user's language, with {version} filled in with APP_VERSION.
QString release_notes_text();
// COMPLIANCE_TEXT in the user's language, with {notices} filled in with where the notices file is.
QString compliance_text();
// THIRD_PARTY_NOTICES.txt where this program finds it (beside itself or among the installed
// documentation), or empty.
QString third_party_notices_path();
