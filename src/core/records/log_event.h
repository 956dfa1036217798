#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

// What the engine tells the user is data: the kind decides where an event is shown (the short log,
// the verbose log, the terminal), never its text. The text is made only for display, in the user's
// language, from an English source text and the event's values.
enum class LogKind {
    Progress, // where a run stands ("Found 12 media files. Extracting metadata...")
    Summary, // what a run did or how it ended: always shown
    Warning, // something the user should know; the run goes on: always shown
    Error, // a step or the run failed: always shown
    Detail, // one file's step, a per-file note: verbose only
};

struct LogEvent {
    LogKind kind = LogKind::Detail;
    // English source text in the "Log" translation context, marked where it is written with
    // QT_TRANSLATE_NOOP("Log", ...) or QT_TRANSLATE_N_NOOP("Log", ...); %1, %2 ... stand for the values
    // and %n for the count. Null for an empty line.
    const char *source = nullptr;
    QStringList values = {};
    int count = -1; // the %n of a text with plural forms
    QString stamp = {}; // local time, shown in square brackets before the text
    QString tool_output = {}; // another program's own messages (ExifTool's), shown as they stand

    // The text shown to the user, in the language of the installed translators: the event's own
    // line, then each line of the tool's messages.
    QString text() const;
    // The same as separate lines, for views that show one line per entry (and escape each).
    QStringList lines() const;
};

using LogSink = std::function<void(const LogEvent &)>;

// Whether the short log (verbose off) shows events of this kind.
bool shown_in_short_log(LogKind kind);

// An event of this kind whose text is already made (a reason handed over by another part, a message
// of the system); shown as it stands.
LogEvent log_text_event(LogKind kind, const QString &text);

// How the program writes a moment wherever a person reads it (log stamps, run history, the undo
// question): "2026-12-15 10:04:05", the same in every language.
inline constexpr char LOG_TIME_FORMAT[] = "yyyy-MM-dd HH:mm:ss";
// The moment in the name of a file the program writes (an undo log, a saved log or list):
// "20261215_100405".
inline constexpr char FILE_NAME_TIME_FORMAT[] = "yyyyMMdd_HHmmss";
// The stamp of an event made now.
QString log_stamp_now();

// Replaces %1 ... %9 in one pass, so a value holding "%2" (a file name) is never replaced again.
QString fill_placeholders(const QString &text, const QStringList &values);

Q_DECLARE_METATYPE(LogEvent)
