// The window's side of the settings file: stored values into the controls, the three rename
// parameters, and the configuration of each worker run.
#include "window/media_renamer_app.h"

#include "naming/rules.h"
#include "records/app_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The pointer refers into the given config, so it holds only while that object lives and is not
// changed. A config that is not a JSON object counts as having no keys. A key stored with the
// value null still gives a pointer, which is why the offset code below also asks is_null().
const ConfigMap *find_key(const ConfigMap &config, const char *key)
{
    if (!config.is_object())
        return nullptr;
    const auto it = config.find(key);
    return it == config.end() ? nullptr : &*it;
}

// A stored number in hours (a JSON number, or a text spelling one).
std::optional<double> config_value_to_double(const ConfigMap &value)
{
    double number = 0.0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        number = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // A text such as "nan" or "inf" parses without an error, so the finite check must come after
    // both branches.
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// The clamp happens in the wide type, before the cast, so a huge stored number ends at a limit
// instead of wrapping. Callers must pass limits that fit an int, with lower not above upper.
int clamp_to_int(long long value, long long lower, long long upper)
{
    return int(std::clamp(value, lower, upper));
}

} // namespace

void MediaRenamerApp::apply_app_config_to_ui()
{
    // While this is set, _note_setting_changed() returns at once, so filling the controls does not
    // write half-applied settings back to the file. It has to stay set until the last control is
    // filled.
    _config_applying = true;
    const ConfigMap &config = _app_config;

    if (format_combo && format_combo->count() > 0) {
        std::optional<long long> index = format_combo->currentIndex();
        if (const ConfigMap *stored = find_key(config, "format_filter_index"))
            index = config_value_to_int(*stored);
        // An unreadable stored index leaves the list as it is. With 4 entries a stored 9 selects
        // entry 3; the count check above keeps the upper limit from being -1.
        if (index)
            format_combo->setCurrentIndex(clamp_to_int(*index, 0, format_combo->count() - 1));
    }

    if (log_check) {
        const ConfigMap *stored = find_key(config, "log_detail");
        log_check->setChecked(stored ? config_switch_is_on(*stored) : true);
    }

    if (metadata_cache_check)
        metadata_cache_check->setChecked(read_startup_settings(config).use_metadata_cache);

    if (daily_index_digits_spin) {
        // Zero means that no width is set yet, and 3 is used. A stored value that does not convert
        // empties the optional, and the control is then left alone.
        std::optional<long long> digits = daily_index_digits != 0 ? daily_index_digits : 3;
        if (const ConfigMap *stored = find_key(config, "daily_index_digits"))
            digits = config_value_to_int(*stored);
        if (digits) {
            const int before = daily_index_digits_spin->value();
            daily_index_digits_spin->setValue(
                clamp_to_int(*digits, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            // The width used by the next run is the one the control shows, also when a stored width
            // outside its range left the control's value unchanged.
            if (daily_index_digits_spin->value() == before)
                on_daily_index_digits_changed(before);
        }
    }

    if (const ConfigMap *stored = find_key(config, "naming_template_id"); stored && stored->is_string()) {
        // Only trimmed and upper-cased here. _refresh_naming_template_options() below turns it
        // into an allowed id, so it has to run after this.
        const QString id = QString::fromStdString(stored->get<std::string>()).trimmed().toUpper();
        if (!id.isEmpty())
            naming_template_id = id;
    }

    if (tz_offset_spin) {
        std::optional<long long> minutes;
        const ConfigMap *stored_minutes = find_key(config, "tz_offset_minutes");
        // Stored minutes win. Hours are read only when the minutes are absent or null: 5.5 hours
        // become 330 minutes.
        if (stored_minutes && !stored_minutes->is_null()) {
            minutes = config_value_to_int(*stored_minutes);
        } else {
            double hours = tz_offset_minutes / 60.0;
            if (const ConfigMap *stored_hours = find_key(config, "tz_offset_hours"))
                hours = config_value_to_double(*stored_hours).value_or(tz_offset_minutes / 60.0);
            // The bound keeps the product within what llround can return. Beyond it minutes stays
            // empty and the control keeps its value.
            if (std::fabs(hours) < 1.0e9)
                minutes = std::llround(hours * 60.0);
        }
        if (minutes) {
            const double before = tz_offset_spin->value();
            tz_offset_spin->setValue(double(std::clamp<long long>(*minutes, -1000000, 1000000)) / 60.0);
            // Same as the width: the offset used is the one the control shows, held to half hours.
            if (tz_offset_spin->value() == before)
                on_tz_offset_changed(before);
        }
    }

    _refresh_naming_template_options();
    _config_applying = false;
}

// Brings the id into its normal form first, then rebuilds the list around it. Signals are blocked
// because clearing and refilling change the current entry, which would otherwise look like a
// choice by the user. The earlier blocking state is put back, so a caller that had already blocked
// the signals keeps them blocked.
QString MediaRenamerApp::_refresh_naming_template_options()
{
    naming_template_id = ren_media_normalize_template_id(naming_template_id);
    if (rename_template_combo) {
        const bool was_blocked = rename_template_combo->blockSignals(true);
        rename_template_combo->clear();
        rename_template_combo->addItems(ren_media_get_allowed_template_ids());
        const int index = rename_template_combo->findText(naming_template_id);
        rename_template_combo->setCurrentIndex(index >= 0 ? index : 0);
        rename_template_combo->blockSignals(was_blocked);
    }
    return naming_template_id;
}

void MediaRenamerApp::on_daily_index_digits_changed(int value)
{
    // A width below one digit is raised to 1. The preview's names were built with the old width,
    // so the preview is dropped.
    daily_index_digits = std::max(1, value);
    _invalidate_preview();
    set_buttons_enabled(true);
    _note_setting_changed();
}

void MediaRenamerApp::on_naming_template_changed(const QString &text)
{
    naming_template_id = ren_media_normalize_template_id(text);
    _invalidate_preview();
    set_buttons_enabled(true);
    _note_setting_changed();
}

void MediaRenamerApp::on_tz_offset_changed(double hours)
{
    if (_tz_offset_normalizing)
        return;
    // Rounds to the nearest half hour: 5.75 hours give 11.5 steps, rounded to 12, so 360 minutes.
    // The result is then held between -12 and +14 hours; a value that is not finite counts as 0.
    const double half_hours = std::isfinite(hours) ? std::round(hours * 60.0 / 30.0) : 0.0;
    const int minutes = int(std::clamp(half_hours * 30.0, -720.0, 840.0));
    tz_offset_minutes = minutes;
    if (tz_offset_spin && std::fabs(tz_offset_spin->value() - minutes / 60.0) > 0.000000001) {
        // Writing the rounded value back can call this method again. The flag ends that inner call
        // at once, so the preview is dropped and the settings are noted once, by the outer call.
        _tz_offset_normalizing = true;
        tz_offset_spin->setValue(minutes / 60.0);
        _tz_offset_normalizing = false;
    }
    _invalidate_preview();
    set_buttons_enabled(true);
    _note_setting_changed();
}

void MediaRenamerApp::on_metadata_cache_toggled()
{
    // The cache gives the same capture times as ExifTool: a preview stays valid either way.
    _note_setting_changed();
}

void MediaRenamerApp::_invalidate_preview()
{
    preview_valid = false;
    _preview_plan_cache.reset();
    preview_data.clear();
    preview_records.clear();
    clear_preview_rows();
}

void MediaRenamerApp::_note_setting_changed()
{
    if (_config_applying)
        return;
    _config_dirty = true;
    _write_app_config();
}

ConfigMap MediaRenamerApp::_build_app_config_data() const
{
    // Starts from the loaded settings, so keys the window has no control for, such as
    // "exiftool_only", survive a save.
    ConfigMap data = _app_config.is_object() ? _app_config : ConfigMap::object();
    data["daily_index_digits"] = daily_index_digits != 0 ? daily_index_digits : 3;
    data["naming_template_id"]
        = (naming_template_id.isEmpty() ? QStringLiteral("A1") : naming_template_id).toStdString();
    data["tz_offset_minutes"] = tz_offset_minutes;
    data["tz_offset_hours"] = double(tz_offset_minutes) / 60.0;
    data["format_filter_index"] = format_combo ? format_combo->currentIndex() : 0;
    data["log_detail"] = log_check ? log_check->isChecked() : true;
    data["use_metadata_cache"] = metadata_cache_check ? metadata_cache_check->isChecked() : true;
    data["file_list_page_size"] = file_list_page_size != 0 ? file_list_page_size : 50;
    data["file_list_render_chunk_size"]
        = file_list_render_chunk_size != 0 ? file_list_render_chunk_size : 250;
    return data;
}

// Not const, because it also stores the normalised template id in the window, so the window and
// the worker use the same one. The remaining values are a snapshot: later changes to the controls
// do not reach a config already returned.
AppConfig MediaRenamerApp::_build_worker_config()
{
    naming_template_id = ren_media_normalize_template_id(naming_template_id);
    AppConfig config;
    config.daily_index_digits = daily_index_digits > 0 ? daily_index_digits : DAILY_INDEX_DIGITS;
    config.naming_template_id = naming_template_id;
    config.tz_offset_minutes = tz_offset_minutes;
    config.conflict_policy = QString::fromLatin1(CONFLICT_POLICY);
    config.auto_rollback_on_error = AUTO_ROLLBACK_ON_ERROR;
    config.undo_log_dirname = QString::fromLatin1(UNDO_LOG_DIRNAME);
    config.undo_log_prefix = QString::fromLatin1(UNDO_LOG_PREFIX);
    config.use_metadata_cache = metadata_cache_check ? metadata_cache_check->isChecked() : true;
    // "Read photos with ExifTool only" comes from the settings file until the window shows it.
    config.exiftool_only = read_startup_settings(_app_config).exiftool_only;
    return config;
}
