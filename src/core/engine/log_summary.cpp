#include "engine/log_summary.h"

#include <QStringList>

bool is_summary_log_line(const QString &message)
{
    if (message.isEmpty())
        return false;
    static const QStringList markers = {
        QStringLiteral("🚀"), QStringLiteral("✅"), QStringLiteral("❌"), QStringLiteral("⚠️"),
        QStringLiteral("♻️"), QStringLiteral("🗑️"), QStringLiteral("🔍"),
    };
    for (const QString &marker : markers) {
        if (message.startsWith(marker))
            return true;
    }
    return message.contains(QLatin1String("Error:")) || message.contains(QLatin1String("failed"), Qt::CaseInsensitive)
        || (message.startsWith(QLatin1String("--- ")) && message.endsWith(QLatin1String(" ---")));
}
