#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QCoreApplication;

// The language a program shows its texts in: "en" or "zh_CN". Both programs follow the system
// locale unless told otherwise (the window's "Language" setting, the CLI's --lang).
inline constexpr char LANGUAGE_SYSTEM[] = "system";
inline constexpr char LANGUAGE_ENGLISH[] = "en";
inline constexpr char LANGUAGE_CHINESE[] = "zh_CN";

// The language the locale variables ask for, read like gettext does: LANGUAGE (a list; only when
// the locale is not C or POSIX), then LC_ALL, LC_MESSAGES and LANG. Chinese for "zh*", else English.
// `env` reads a variable (default: the process environment).
QString language_from_environment(const std::function<QString(const char *)> &env = {});

// "system" (or anything unknown) becomes the system's language; "en" and "zh_CN" stay.
QString resolve_language(const QString &choice, const std::function<QString(const char *)> &env = {});

// Whether a stored or given choice names a language: "system", "en" or "zh_CN".
bool is_language_choice(const QString &choice);

// Installs the program's catalogue (and Qt's own, for standard buttons) for `language` ("en" or
// "zh_CN") into the application; the English one holds the plural forms of the source texts. Every
// program starts in English (see log_event.cpp). Removes the translators an earlier call installed.
// False when a catalogue could not be loaded.
bool install_translators(QCoreApplication &app, const QString &language);
