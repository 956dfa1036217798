/*
 * Picks the log lines that belong in the short log, and rewrites text so that its control
 * characters show as visible escapes. The two functions are independent and keep no state between
 * calls.
 */
#include "engine/log_summary.h"

#include <QStringList>

#include <algorithm>

bool is_summary_log_line(const QString &message)
{
    if (message.isEmpty())
        return false;
    // The markers the engine writes: errors and warnings.
    static const QStringList markers = {QStringLiteral("❌"), QStringLiteral("⚠️")};
    for (const QString &marker : markers) {
        if (message.startsWith(marker))
            return true;
    }
    // "Error:" must match in case, while "failed" counts anywhere in any case, so "2 Failed"
    // qualifies; so does a heading such as "--- Done ---".
    return message.contains(QLatin1String("Error:")) || message.contains(QLatin1String("failed"), Qt::CaseInsensitive)
        || (message.startsWith(QLatin1String("--- ")) && message.endsWith(QLatin1String(" ---")));
}

QString escape_control_characters(const QString &text)
{
    const auto is_control = [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); };
    if (std::none_of(text.begin(), text.end(), is_control))
        return text;
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!is_control(c)) {
            escaped += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\n': escaped += QLatin1String("\\n"); break;
        case u'\r': escaped += QLatin1String("\\r"); break;
        case u'\t': escaped += QLatin1String("\\t"); break;
        default:
            // Two hex digits are enough because is_control admits nothing above 0x9F: U+001B gives
            // 1 and B, hence \x1B.
            escaped += QLatin1String("\\x");
            escaped += QLatin1Char(kHex[c.unicode() >> 4]);
            escaped += QLatin1Char(kHex[c.unicode() & 0xF]);
        }
    }
    return escaped;
}
