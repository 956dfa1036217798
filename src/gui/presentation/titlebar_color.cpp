#include "presentation/titlebar_color.h"

#include "presentation/ui_palette.h"

#ifdef Q_OS_WIN
#include <QLibrary>
#endif

namespace titlebar {

std::optional<quint32> hex_rgb_to_colorref(const QString &hex_color)
{
    QString text = hex_color.trimmed();
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    if (text.size() != 6)
        return std::nullopt;
    quint32 value = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString pair = text.mid(2 * i, 2);
        // toUInt accepts a sign or blanks; a channel must be two plain hex digits.
        for (QChar c : pair) {
            const char16_t u = c.unicode();
            const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
            if (!hex)
                return std::nullopt;
        }
        const quint32 channel = pair.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        value |= channel << (8 * i);
    }
    return value;
}

bool apply_caption_color(WId window_handle, bool is_active, OsPlatform platform)
{
    if (platform != OsPlatform::Windows || window_handle == 0)
        return false;
    const auto colorref = hex_rgb_to_colorref(
        QString::fromLatin1(is_active ? UI_COLOR_TITLEBAR_ACTIVE : UI_COLOR_TITLEBAR_INACTIVE));
    if (!colorref)
        return false;
#ifdef Q_OS_WIN
    // Resolved at run time: older systems lack the function or refuse the attribute, which only
    // leaves the caption in the system's colour.
    constexpr unsigned long DWMWA_CAPTION_COLOR = 35;
    using DwmSetWindowAttributeFn = long(__stdcall *)(void *, unsigned long, const void *, unsigned long);
    const auto set_attribute = reinterpret_cast<DwmSetWindowAttributeFn>(
        QLibrary::resolve(QStringLiteral("dwmapi"), "DwmSetWindowAttribute"));
    if (!set_attribute)
        return false;
    const quint32 value = *colorref;
    return set_attribute(reinterpret_cast<void *>(window_handle), DWMWA_CAPTION_COLOR, &value, sizeof(value)) >= 0;
#else
    return false;
#endif
}

} // namespace titlebar
