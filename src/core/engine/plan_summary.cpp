/*
 * Turns a finished plan into counts and user-facing text. summarise_plan() makes the summary that
 * the other functions read, and index_overflow_text() renders the event built by
 * index_overflow_event(), so the log and the plain text share one wording.
 */
#include "engine/plan_summary.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Enough days to find them; the rest are counted.
constexpr qsizetype kDaysNamed = 5;

} // namespace

PlanSummary summarise_plan(const RenamePlan &plan, int digits)
{
    PlanSummary summary;
    summary.digits = std::max(1, digits);
    // A sidecar's op names in follows the id of the media file it moves with; a media file's op
    // leaves it empty.
    for (const RenameOp &op : plan.ops)
        ++(op.follows.isEmpty() ? summary.file_renames : summary.sidecar_renames);
    summary.index_overflows = plan.index_overflows;
    return summary;
}

QString plan_count_text(const PlanSummary &summary)
{
    const QString files = QCoreApplication::translate("Plan", "%n file(s)", nullptr, summary.file_renames);
    if (summary.sidecar_renames == 0)
        return files;
    const QString sidecars
        = QCoreApplication::translate("Plan", "%n sidecar(s)", nullptr, summary.sidecar_renames);
    return QCoreApplication::translate("Plan", "%n rename(s): %1 and %2", nullptr, summary.renames())
        .arg(files, sidecars);
}

LogEvent index_overflow_event(const PlanSummary &summary)
{
    if (summary.index_overflows.isEmpty())
        return {};
    QStringList days;
    int needed = summary.digits;
    // The loop runs past the named days because a later one may need the most digits. With 3
    // digits set and a highest index of 1200, that day needs 4, and 4 is what the warning advises.
    for (const IndexOverflow &overflow : summary.index_overflows) {
        needed = std::max(needed, overflow.digits_needed);
        if (days.size() < kDaysNamed)
            days.append(QStringLiteral("%1 (%2)").arg(overflow.day).arg(overflow.highest_index));
    }
    if (summary.index_overflows.size() > kDaysNamed)
        days.append(QStringLiteral("…"));
    // This counts the unnamed days too, and it fills %n and picks the plural form.
    const int count = static_cast<int>(summary.index_overflows.size());
    return { LogKind::Warning,
        QT_TRANSLATE_N_NOOP("Log",
            "Warning: %n day(s) need(s) more than %1 index digits (highest index in brackets): %2. "
            "Their names will not sort in capture order; set Index to %3 digits."),
        { QString::number(summary.digits), days.join(QStringLiteral(", ")), QString::number(needed) }, count };
}

QString index_overflow_text(const PlanSummary &summary)
{
    // Without overflows the event has a null source, which must be tested before asking for its
    // text.
    const LogEvent event = index_overflow_event(summary);
    return event.source ? event.text() : QString();
}
