#include "presentation/loading_indicator.h"

#include <QFontMetrics>

QStringList default_spinner_families()
{
    return {QStringLiteral("Segoe UI Symbol"), QStringLiteral("Consolas"), QStringLiteral("Segoe UI"),
        QStringLiteral("Microsoft YaHei"), QStringLiteral("Arial")};
}

QStringList braille_spinner_frames()
{
    return {QStringLiteral("⠋"), QStringLiteral("⠙"), QStringLiteral("⠹"), QStringLiteral("⠸"),
        QStringLiteral("⠼"), QStringLiteral("⠴"), QStringLiteral("⠦"), QStringLiteral("⠧"),
        QStringLiteral("⠇"), QStringLiteral("⠏")};
}

QStringList ascii_spinner_frames()
{
    return {QStringLiteral("|"), QStringLiteral("/"), QStringLiteral("-"), QStringLiteral("\\")};
}

SpinnerFrames probe_spinner_frames(int point_size, const QStringList &families)
{
    const int size = point_size > 0 ? point_size : 9;
    const QStringList braille = braille_spinner_frames();
    for (const QString &family : families) {
        QFont font(family);
        font.setPointSize(size);
        const QFontMetrics metrics(font);
        bool has_all = true;
        for (const QString &frame : braille) {
            if (!metrics.inFontUcs4(frame.at(0).unicode())) {
                has_all = false;
                break;
            }
        }
        if (has_all)
            return {braille, font};
    }
    QFont fallback(QStringLiteral("Consolas"));
    fallback.setPointSize(size);
    return {ascii_spinner_frames(), fallback};
}
