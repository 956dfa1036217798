/*
 * Translates skip reasons and groups skipped files by reason for the log.
 */
#include "records/skipped_file.h"

#include "records/log_event.h"

#include <QCoreApplication>
#include <QStringList>

QString skip_reason_text(const QString &reason)
{
    // translate() takes a bare pointer, so the UTF-8 bytes need a named owner that lives through
    // the call.
    const QByteArray key = reason.toUtf8();
    return QCoreApplication::translate("Skip", key.constData());
}

QStringList skipped_count_lines(const SkippedFiles &skipped)
{
    QStringList reasons;
    QList<int> counts;
    for (const SkippedFile &file : skipped) {
        // Both lists share their indexes: reasons a, b, a leave counts of 2 and 1.
        const qsizetype at = reasons.indexOf(file.reason);
        if (at < 0) {
            reasons.append(file.reason);
            counts.append(1);
        } else {
            ++counts[at];
        }
    }
    QStringList lines;
    for (qsizetype i = 0; i < reasons.size(); ++i)
        lines.append(
            fill_placeholders(QCoreApplication::translate("Skip", "Skipped %n: %1", nullptr, counts.at(i)),
                { skip_reason_text(reasons.at(i)) }));
    return lines;
}
