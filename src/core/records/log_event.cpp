/*
 * Turns an event's source text and values into the lines a user reads, and translates only at that
 * point. The values go in after translation, so a catalogue may put the placeholders in another
 * order. A start-up hook installs the first catalogue, which gives plural forms a source before a
 * language is chosen.
 */
#include "records/log_event.h"

#include "records/language.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

QString fill_placeholders(const QString &text, const QStringList &values)
{
    if (values.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // One digit counts: "%12" is the first value followed by a 2. A placeholder without a
        // value stays as written, so "%1 %2" with only "a" gives "a %2".
        if (c == u'%' && i + 1 < text.size() && text.at(i + 1) >= u'1' && text.at(i + 1) <= u'9') {
            const qsizetype index = text.at(i + 1).unicode() - u'1';
            if (index < values.size()) {
                out += values.at(index);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QStringList LogEvent::lines() const
{
    QString line;
    if (source) {
        const QString translated = QCoreApplication::translate("Log", source, nullptr, count);
        // A bare "%1" carries finished text, so the value is taken whatever the catalogue returns
        // for that key.
        if (qstrcmp(source, "%1") == 0 && !values.isEmpty())
            line = values.first();
        else
            line = fill_placeholders(translated, values);
    }
    if (!stamp.isEmpty())
        line = QLatin1Char('[') + stamp + QLatin1String("] ") + line;
    // The event's own line is present even when empty, which is how an event without source or
    // stamp gives an empty line.
    QStringList shown { line };
    static const QRegularExpression line_break(QStringLiteral("\\r\\n|\\r|\\n"));
    for (QString message : tool_output.trimmed().split(line_break)) {
        // trimmed() reached only the two ends of the whole output. Indentation of inner lines is
        // kept.
        while (!message.isEmpty() && message.back().isSpace())
            message.chop(1);
        if (!message.isEmpty())
            shown.append(message);
    }
    return shown;
}

QString LogEvent::text() const
{
    return lines().join(QLatin1Char('\n'));
}

bool shown_in_short_log(LogKind kind)
{
    return kind == LogKind::Summary || kind == LogKind::Warning || kind == LogKind::Error;
}

LogEvent log_text_event(LogKind kind, const QString &text)
{
    return LogEvent { kind, "%1", { text } };
}

namespace {

// Every program of the project, and every test, starts with the English catalogue (the plural forms of
// the English texts); install_translators() replaces it with the user's language.
void install_english_catalogue()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        install_translators(*app, QString::fromLatin1(LANGUAGE_ENGLISH));
}

} // namespace

// Runs while the QCoreApplication object is being constructed.
Q_COREAPP_STARTUP_FUNCTION(install_english_catalogue)

QString log_stamp_now()
{
    // Dates are written the same in every language.
    return QDateTime::currentDateTime().toString(QString::fromLatin1(LOG_TIME_FORMAT));
}
