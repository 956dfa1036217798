/*
 * Rewrites control characters and characters that reorder or hide text as visible escapes, leaving
 * the rest of the text as it is.
 */
#include "engine/text_escape.h"

#include <algorithm>

namespace {

bool is_control(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

// Characters that turn or hide text: a name holding them would read as another name on screen
// ("IMG_<U+202E>gnp.exe.jpg" shows as "IMG_gpj.exe.png").
bool is_invisible_format(QChar c)
{
    // These ranges all lie below U+10000, so testing single UTF-16 units is enough, and surrogate
    // pairs pass through unchanged.
    const char16_t u = c.unicode();
    return (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)
        || u == 0x2028 || u == 0x2029 || u == 0xFEFF;
}

} // namespace

QString escape_control_characters(const QString &text)
{
    const auto needs_escape = [](QChar c) { return is_control(c) || is_invisible_format(c); };
    // Text with nothing to escape is returned as it is, without building a second string.
    if (std::none_of(text.begin(), text.end(), needs_escape))
        return text;
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!needs_escape(c)) {
            escaped += c;
            continue;
        }
        const char16_t u = c.unicode();
        switch (u) {
        case u'\n':
            escaped += QLatin1String("\\n");
            break;
        case u'\r':
            escaped += QLatin1String("\\r");
            break;
        case u'\t':
            escaped += QLatin1String("\\t");
            break;
        default:
            if (u > 0xFF) {
                escaped += QLatin1String("\\u");
                escaped += QLatin1Char(kHex[(u >> 12) & 0xF]);
                escaped += QLatin1Char(kHex[(u >> 8) & 0xF]);
            } else {
                escaped += QLatin1String("\\x");
            }
            escaped += QLatin1Char(kHex[(u >> 4) & 0xF]);
            escaped += QLatin1Char(kHex[u & 0xF]);
        }
    }
    return escaped;
}
