// The preview job: the collection stage, the plan, and one row per file that has a capture time,
// each carrying its record, its folder and its unit of the plan.
#include "engine/job_run.h"
#include "engine/jobs.h"

#include "naming/rules.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <exception>

namespace {

bool make_preview(JobRun &run, bool keep_plan_wanted, PreviewResult &result)
{
    FileInfoList records;
    const JobRun::Stage stage = run.collect_records(false, records);
    if (stage == JobRun::Stage::Cancelled)
        return run.cancel();
    if (stage == JobRun::Stage::Failed)
        return false;

    std::optional<RenamePlan> plan = run.build_plan(records);
    if (!plan)
        return run.cancel();
    run.skipped_entries.append(plan->skipped);
    // A file the plan skips is listed with its reason, never as a row that reads as unchanged.
    QSet<QString> skipped_paths;
    for (const SkippedEntry &entry : std::as_const(plan->skipped))
        skipped_paths.insert(entry.path);
    const QHash<const FileInfo *, int> shot_of = std::exchange(plan->shot_of, {});

    // The plan moves into the result, or is let go step by step while the new names are taken from
    // it when nothing will rename from it.
    const std::optional<PlanSignature> signature = run.plan_signature();
    const bool keep_plan = signature && keep_plan_wanted;
    // Each file's new name (or, while the plan is kept, its target path, the name taken out of it only
    // as its row is made: the paths the plan holds already, where names cut out of them now would be
    // a million texts more at once).
    QHash<QString, QString> new_name_of;
    QHash<QString, QList<std::pair<QString, QString>>> sidecars_of; // media id -> (name, new name)
    new_name_of.reserve(plan->ops.size());
    const int row_count = plan->total_files;
    if (keep_plan) {
        for (const RenameOp &op : std::as_const(plan->ops)) {
            if (op.follows.isEmpty())
                new_name_of.insert(op.id, op.dst);
            else
                sidecars_of[op.follows].append({ naming::base_name(op.src), naming::base_name(op.dst) });
        }
    } else {
        // Each target gives way to its name first (about half of it), so that the table below never
        // sits beside a million paths.
        for (RenameOp &op : plan->ops)
            op.dst = naming::base_name(op.dst);
        // From the last step back, so the step that came last keeps its name as it would in order.
        while (!plan->ops.isEmpty()) {
            RenameOp &op = plan->ops.last();
            if (!op.follows.isEmpty())
                sidecars_of[op.follows].prepend({ naming::base_name(op.src), std::move(op.dst) });
            else if (!new_name_of.contains(op.id))
                new_name_of.insert(op.id, std::move(op.dst));
            plan->ops.removeLast();
        }
    }

    std::shared_ptr<PreviewPlan> kept;
    if (keep_plan) {
        kept = std::make_shared<PreviewPlan>();
        kept->signature = *signature;
        kept->ops = std::move(plan->ops);
        kept->index_overflows = plan->index_overflows;
        kept->total_files = plan->total_files;
        kept->no_action_count = plan->no_action_count;
        kept->unique_files_with_metadata = records;
        kept->skipped_missing_capture_time_paths = run.skipped_missing_capture_time_paths;
        kept->skipped = run.skipped_entries;
    }
    plan.reset();

    PreviewRows rows;
    rows.reserve(row_count);
    // Units are numbered as the rows first meet them; a shot's files share the number of its first.
    int next_unit = 0;
    QHash<int, int> unit_of_shot;
    QString folder; // shared by the rows of one folder, which mostly follow one another
    QString folder_source;
    const qsizetype total = records.size();
    for (qsizetype i = 0; i < total; ++i) {
        if (run.stop_requested())
            return run.cancel();
        const FileInfoPtr &record = records.at(i);
        if (skipped_paths.contains(record->path))
            continue;
        const QString original = naming::base_name(record->path);
        const QString id = naming::norm_path(record->path);
        QString renamed = original;
        if (const auto target = new_name_of.find(id); target != new_name_of.end()) {
            // The name stays in the table in place of the path (a name is its own base name).
            renamed = naming::base_name(*target);
            *target = renamed;
        }
        const QString parent = naming::parent_path(record->path);
        if (parent != folder_source) {
            folder_source = parent;
            folder = QDir::toNativeSeparators(parent);
        }
        int unit = -1;
        UnitRole role = UnitRole::Media;
        if (const auto shot = shot_of.constFind(record.get()); shot != shot_of.cend()) {
            role = UnitRole::ShotMember;
            unit = unit_of_shot.value(*shot, -1);
            if (unit < 0)
                unit_of_shot.insert(*shot, unit = next_unit++);
        } else {
            unit = next_unit++;
        }
        rows.append({ original, renamed, folder, record, unit, role });
        // Each sidecar that moves with the file gets a row of its own right below it.
        for (const auto &[name, new_name] : sidecars_of.value(id))
            rows.append({ name, new_name, folder, record, unit, UnitRole::Sidecar, original });
        run.context.progress(95 + int((i + 1) * 5 / total));
    }
    new_name_of.clear();
    sidecars_of.clear();

    result.rows = std::move(rows);
    result.plan = std::move(kept);
    run.context.progress(100);
    return true;
}

} // namespace

PreviewResult run_preview(const PreviewRequest &request, JobContext &context)
{
    JobRun run(context, JobSettings::from(request.inputs, request.config, request.tuning));
    PreviewResult result;
    if (context.stop_requested()) {
        run.cancel();
        result.end = run.end(false, outcome_key::completed, outcome_key::failed, outcome_key::cancelled);
        return result;
    }
    try {
        const bool ok = make_preview(run, request.keep_plan, result);
        run.settle_cache();
        result.end = run.end(ok, outcome_key::completed, outcome_key::failed, outcome_key::cancelled);
    } catch (const std::exception &error) {
        result.end = run.unexpected(QString::fromUtf8(error.what()));
    } catch (...) {
        result.end = run.unexpected(QStringLiteral("unknown error"));
    }
    result.summary = run.plan_summary;
    result.skipped = run.skipped_files();
    result.skipped_entries = run.skipped_entries;
    result.counts = run.counts;
    result.exiftool_path = run.exiftool_path;
    result.exiftool_version = run.exiftool_version;
    return result;
}
