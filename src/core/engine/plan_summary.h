#pragma once

#include "records/app_types.h"
#include "records/log_event.h"

#include <QList>
#include <QMetaType>
#include <QString>

// What a plan will do, counted the way the user sees the files: media files apart from the sidecars
// that follow them, and the days whose index outgrows its digits.
struct PlanSummary {
    int file_renames = 0;
    int sidecar_renames = 0;
    int digits = 3;
    QList<IndexOverflow> index_overflows;

    int renames() const { return file_renames + sidecar_renames; }
};

PlanSummary summarise_plan(const RenamePlan &plan, int digits);

// "15 renames: 14 files and 1 sidecar", or "14 files" without sidecars, in the user's language.
QString plan_count_text(const PlanSummary &summary);

// The warning for the days whose index outgrows its digits (a null source when there are none).
LogEvent index_overflow_event(const PlanSummary &summary);
// Its text in the user's language, or empty.
QString index_overflow_text(const PlanSummary &summary);

Q_DECLARE_METATYPE(PlanSummary)
