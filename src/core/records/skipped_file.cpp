#include "records/skipped_file.h"

#include <QStringList>

QStringList skipped_count_lines(const SkippedFiles &skipped)
{
    QStringList reasons;
    QList<int> counts;
    for (const SkippedFile &file : skipped) {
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
        lines.append(QStringLiteral("Skipped %1: %2").arg(counts.at(i)).arg(reasons.at(i)));
    return lines;
}
