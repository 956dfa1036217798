#include "engine/job_run.h"

#include "cache/metadata_cache.h"
#include "engine/planner.h"
#include "metadata/cached_metadata_reader.h"
#include "metadata/exiftool_client.h"
#include "naming/rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString outcome_text(const QString &outcome)
{
    const QByteArray key = outcome.toUtf8();
    if (outcome.startsWith(QLatin1String("Failed: ")))
        return QCoreApplication::translate("Outcome", "Failed: %1").arg(outcome.mid(8));
    return QCoreApplication::translate("Outcome", key.constData());
}

JobSettings JobSettings::from(const QStringList &inputs, const AppConfig &config, const JobTuning &tuning)
{
    JobSettings settings;
    settings.inputs = inputs;
    settings.format_filter = config.format_filter;
    settings.tz_offset_minutes = config.tz_offset_minutes;
    settings.daily_index_digits = std::max(1, config.daily_index_digits);
    settings.naming_template = config.naming_template;
    settings.auto_rollback_on_error = config.auto_rollback_on_error;
    settings.conflict_policy
        = config.conflict_policy.isEmpty() ? QString::fromLatin1(CONFLICT_POLICY) : config.conflict_policy;
    settings.use_metadata_cache = config.use_metadata_cache;
    settings.exiftool_only = config.exiftool_only;
    settings.undo_log_dirname = config.undo_log_dirname;
    settings.undo_log_prefix = config.undo_log_prefix;
    settings.tuning = tuning;
    return settings;
}

JobRun::JobRun(JobContext &context_, JobSettings settings_)
    : context(context_)
    , settings(std::move(settings_))
{
    qRegisterMetaType<LogEvent>();
}

JobRun::~JobRun()
{
    // The cache's connection belongs to the run's thread: it ends with the run.
    m_reader.reset();
    m_cache.reset();
}

void JobRun::record_error(const QString &message)
{
    ++error_count;
    if (!message.isEmpty())
        errors.append(message);
}

bool JobRun::fail(const LogEvent &event)
{
    log(event);
    record_error(event.text());
    return false;
}

bool JobRun::cancel()
{
    cancelled = true;
    log({ LogKind::Summary, QT_TRANSLATE_NOOP("Log", "Operation cancelled.") });
    return false;
}

JobEnd JobRun::end(bool ok, const char *success_key, const char *failure_key, const char *cancelled_key) const
{
    JobEnd end;
    end.cancelled = cancelled;
    end.success = ok && !cancelled;
    end.outcome = QString::fromLatin1(cancelled ? cancelled_key : (ok ? success_key : failure_key));
    end.errors = errors;
    return end;
}

JobEnd JobRun::unexpected(const QString &text)
{
    log({ LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: %1"), { text } });
    record_error(text);
    JobEnd end;
    end.outcome = QStringLiteral("Failed: %1").arg(text);
    end.errors = errors;
    return end;
}

QString JobRun::run_folder() const
{
    const QStringList &inputs = settings.inputs;
    if (inputs.size() == 1 && QFileInfo(inputs.first()).isDir())
        return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(inputs.first()).absoluteFilePath()));
    // Selected files: the deepest folder holding them all.
    QString common;
    for (const QString &path : inputs) {
        const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
        if (common.isNull()) {
            common = folder;
            continue;
        }
        while (!common.isEmpty() && folder != common && !folder.startsWith(common + u'/') && common != u'/') {
            const QString parent = QFileInfo(common).path();
            common = parent == common ? QString() : parent;
        }
    }
    return QDir::toNativeSeparators(common);
}

std::optional<PlanSignature> JobRun::plan_signature() const
{
    const QStringList &inputs = settings.inputs;
    if (inputs.size() != 1 || inputs.first().isEmpty() || !QFileInfo(inputs.first()).isDir())
        return std::nullopt;
    PlanSignature signature;
    signature.folder = naming::norm_path(inputs.first());
    signature.format_filter = settings.format_filter;
    signature.tz_offset_minutes = settings.tz_offset_minutes;
    signature.daily_index_digits = settings.daily_index_digits == 0 ? 3 : settings.daily_index_digits;
    signature.naming_template = settings.naming_template;
    return signature;
}

std::optional<RenamePlan> JobRun::build_plan(const FileInfoList &records)
{
    const int digits = settings.daily_index_digits;
    const NameTemplate name_template = settings.naming_template;
    std::optional<RenamePlan> plan = planner().build_ops(
        records, digits, [digits, name_template](const FileInfo &info, long long index) {
            return naming::build_new_filename(info.path, name_date_time(info), index, info.is_panorama,
                info.is_live_photo, info.video_duration, digits, name_template);
        });
    if (plan) {
        plan_summary = summarise_plan(*plan, digits);
        const LogEvent overflow = index_overflow_event(plan_summary);
        if (overflow.source)
            log(overflow);
    }
    return plan;
}

MetadataCache *JobRun::metadata_cache()
{
    if (!settings.use_metadata_cache)
        return nullptr;
    if (!m_cache) {
        const QString &path = settings.tuning.metadata_cache_path;
        m_cache = std::make_unique<MetadataCache>(path.isEmpty() ? MetadataCache::default_path() : path,
            // A cache that cannot be used costs every file a read: the short log says so, once.
            [this](const LogEvent &event) { log(event); });
    }
    return m_cache.get();
}

void JobRun::note_move(const StampedRename &rename)
{
    moves.append({ rename.from, rename.to });
    if (settings.use_metadata_cache)
        m_cache_moves.append(rename);
}

void JobRun::move_cache_entries()
{
    if (m_cache_moves.isEmpty())
        return;
    if (MetadataCache *cache = metadata_cache())
        cache->move_entries(std::exchange(m_cache_moves, {}));
}

void JobRun::settle_cache()
{
    if (m_cache)
        m_cache->settle();
}

ExifToolClient &JobRun::exiftool_client()
{
    if (!m_client) {
        m_client = std::make_unique<ExifToolClient>();
        m_client->parallel_batches = settings.tuning.exiftool_parallel_batches;
    }
    return *m_client;
}

RenamePlanner &JobRun::planner()
{
    if (!m_planner) {
        m_planner = std::make_unique<RenamePlanner>([this](const LogEvent &event) { log(event); },
            [this] { return stop_requested(); }, [](const QString &path) { return naming::norm_path(path); },
            [this](const QString &dst, const QSet<QString> &reserved) {
                return naming::resolve_conflict_dst(dst, reserved, settings.conflict_policy);
            });
    }
    return *m_planner;
}
