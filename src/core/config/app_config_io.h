#pragma once

#include "records/name_template.h"
#include "records/app_config.h"

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// The settings map as stored: key order survives every rewrite, unknown keys included.
using ConfigMap = nlohmann::ordered_json;

// Everything the location of the settings file depends on, so every rule can be exercised in tests.
struct ConfigLocationInputs {
    std::function<std::optional<QString>(const char *)> env; // nullopt when unset
    QString program_dir; // empty when it cannot be worked out
    bool packaged = false;
    QString home_dir; // empty when the home folder cannot be determined
    QString working_dir;
};

// Inputs of the running program: its environment, executable folder and home folder.
ConfigLocationInputs current_config_location_inputs();

QString get_app_config_path(const ConfigLocationInputs &inputs);
QString get_app_config_path();

// The stored object, or an empty object when the file is missing, unreadable, invalid or not an object.
ConfigMap load_app_config();
ConfigMap load_app_config_from(const QString &path);

// Writes through "<path>.tmp" and replaces the file in one step; failures are silent and leave the
// previous file intact. Anything but an object is ignored.
void save_app_config(const ConfigMap &config);
bool save_app_config_to(const ConfigMap &config, const QString &path);

// The exact text form: two-space indentation, non-ASCII unescaped, no final line feed.
std::string config_to_text(const ConfigMap &config);

// A whole number from a stored value: numbers with a fraction are cut toward zero; a text counts
// only when it spells a whole number (blanks around it allowed).
std::optional<long long> config_value_to_int(const ConfigMap &value);
// A stored switch: null, false, 0 and empty values are off; every other value is on.
bool config_switch_is_on(const ConfigMap &value);
std::optional<long long> text_to_int(const QString &text);

// The environment variable wins when set at all (even empty); else the file's key; an unusable value
// gives the default; the result is clamped to the bounds.
int get_int_setting(const ConfigMap &config, const char *key, const char *env_name, int default_value, int lower,
                     int upper, const std::function<std::optional<QString>(const char *)> &env = {});

// The settings of the program, as the window and the command-line tool both take them from the file.
struct StartupSettings {
    int daily_index_digits = 3; // 1 to 5
    NameTemplate naming_template = DEFAULT_NAME_TEMPLATE;
    int tz_offset_minutes = 0; // -720 to 840
    int file_list_page_size = 50;
    int file_list_render_chunk_size = 250;
    bool use_metadata_cache = true;
    bool exiftool_only = false; // "Read photos with ExifTool only"
    int format_filter_index = 0; // 0 all, 1 photos, 2 videos
    bool log_detail = true;
    // The help tabs folded away, so the file list and the preview get their room.
    bool help_pane_collapsed = false;
    // The photo of the selected row beside the preview's tables.
    bool photo_pane_shown = true;
    // "system", "en" or "zh_CN": the window's language from its next start.
    QString language = QStringLiteral("system");
    // Where the preview list was last saved (empty until it first is): its save dialog starts there.
    QString preview_list_folder;
    // The clock correction of each camera, in seconds ("camera_clocks"), and when each was set
    // (ISO 8601 local time, "camera_clocks_set").
    QHash<QString, qint64> camera_clocks;
    QHash<QString, QString> camera_clocks_set;
};

// The settings read from a stored map; each one that is unusable keeps its value in `current`. A
// switch ("use_metadata_cache", "exiftool_only", "log_detail") is off for null, false, 0 and empty
// values and on for any other. An offset in hours becomes minutes cut toward zero; an unknown
// template is A1.
StartupSettings read_startup_settings(const ConfigMap &config, StartupSettings current = {},
                                      const std::function<std::optional<QString>(const char *)> &env = {});
// The map to store: `base` (the map as read, unknown keys kept in place) with every setting written.
ConfigMap settings_to_config(const ConfigMap &base, const StartupSettings &settings);
// The configuration of a worker run made with these settings.
AppConfig worker_config_from(const StartupSettings &settings);
