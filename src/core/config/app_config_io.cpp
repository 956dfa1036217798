/*
 * Finds, reads and writes the JSON settings file, and converts between its keys and the typed
 * settings the program runs with. A load first gathers the location inputs and picks one path from
 * them. It then parses that file into an object, and each setting is checked or clamped on its
 * own, so one bad value does not spoil the rest. A save goes the other way: the settings are laid
 * over a base object, turned into text and swapped into place through a temporary file. The
 * functions share no mutable state, and the environment lookup can be passed in, so the path and
 * integer rules can run without the real environment.
 */
#include "config/app_config_io.h"
#include "naming/camera_clock.h"
#include "records/user_folders.h"

#include "records/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <filesystem>
#include <limits>

namespace {

const QString kPortableFileName = QStringLiteral("rename_media_config.json");
const QString kHomeFileName = QStringLiteral(".rename_media_config.json");

// Keeps "not set" (nothing) apart from "set but empty" (an empty string); the callers treat the
// two differently.
std::optional<QString> process_env(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

// Case and surrounding spaces do not matter, so " Yes " is on; other text, such as "2" or an empty
// string, is off.
bool is_truthy(const QString &text)
{
    const QString value = text.trimmed().toLower();
    return value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes")
        || value == QLatin1String("on");
}

// Clamps while the value is still 64 bits wide, so 5000000000 becomes `upper` instead of wrapping
// when it is narrowed to int.
int clamp_to_int(long long value, int lower, int upper)
{
    return int(std::clamp<long long>(value, lower, upper));
}

} // namespace

// Accepts a switch stored as any JSON type: null, zero and empty text, lists or objects are off.
// Text counts by its length alone, so "0" and "false" are on here, unlike in `is_truthy`.
bool config_switch_is_on(const ConfigMap &value)
{
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string())
        return !value.get<std::string>().empty();
    return !value.empty();
}

ConfigLocationInputs current_config_location_inputs()
{
    ConfigLocationInputs inputs;
    inputs.env = process_env;
    // The program's path is known only once the application object exists; without it
    // `program_dir` stays empty and the portable location is skipped. The canonical path resolves
    // links, so a start through a link still finds the real program's folder.
    if (QCoreApplication::instance())
        inputs.program_dir = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
#ifdef VELLAMORINE_PACKAGED
    inputs.packaged = true;
#endif
    inputs.home_dir = user_folders::home_folder();
    // Clearing a home that is not a folder makes `get_app_config_path` fall back to the working
    // folder.
    if (!QFileInfo(inputs.home_dir).isDir())
        inputs.home_dir.clear();
    inputs.working_dir = QDir::currentPath();
    return inputs;
}

// The order of the steps is the precedence: an explicit path from the environment, then the
// portable file beside the program, then the home folder or, without one, the working folder. The
// path returned need not exist yet.
QString get_app_config_path(const ConfigLocationInputs &inputs)
{
    const auto env = inputs.env ? inputs.env : process_env;
    for (const char *name : {"RENAME_MEDIA_CONFIG_PATH", "RENAME_MEDIA_GUI_CONFIG"}) {
        const std::optional<QString> value = env(name);
        // A variable set to an empty string counts as unset, so the next name is tried.
        if (value && !value->isEmpty())
            return *value;
    }
    if (!inputs.program_dir.isEmpty()) {
        const QString portable = QDir(inputs.program_dir).filePath(kPortableFileName);
        const std::optional<QString> flag = env("RENAME_MEDIA_PORTABLE");
        // With the flag or in a packaged build, the portable path is chosen even before the file
        // exists, so the first save creates it there; otherwise only a file already present
        // selects it.
        if ((flag && is_truthy(*flag)) || inputs.packaged || QFileInfo::exists(portable))
            return portable;
    }
    const QString base = inputs.home_dir.isEmpty() ? inputs.working_dir : inputs.home_dir;
    return QDir(base).filePath(kHomeFileName);
}

QString get_app_config_path()
{
    return get_app_config_path(current_config_location_inputs());
}

// A missing, unreadable or malformed file, or one whose top level is not an object, gives an empty
// object. Callers can therefore look up keys without checking, but cannot tell these cases apart.
ConfigMap load_app_config_from(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return ConfigMap::object();
    const QByteArray bytes = file.readAll();
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value, tested
    // just below.
    const ConfigMap parsed = ConfigMap::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return ConfigMap::object();
    return parsed;
}

ConfigMap load_app_config()
{
    return load_app_config_from(get_app_config_path());
}

std::string config_to_text(const ConfigMap &config)
{
    // Bytes that are not valid UTF-8 are written as the replacement character; the default handler
    // would throw and lose the whole save.
    return config.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Writes the full text to a file beside the target, then renames it over the target. Any failure
// before the rename leaves the previous settings untouched.
bool save_app_config_to(const ConfigMap &config, const QString &path)
{
    if (!config.is_object() || path.isEmpty())
        return false;
    // The result is not needed here: if the folder could not be made, opening the temporary file
    // fails next.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString temp_path = path + QStringLiteral(".tmp");
    {
        // The enclosing block closes the file before the rename, since Windows can refuse to
        // rename a file that is still open.
        QFile temp(temp_path);
        if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const std::string text = config_to_text(config);
        // A short write or failed flush, as on a full disk, must return before the rename, or a
        // truncated file would replace good settings.
        if (temp.write(text.data(), qint64(text.size())) != qint64(text.size()) || !temp.flush())
            return false;
    }
    // Replacing the previous settings file in one step is the point here (this is no media file).
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temp_path.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    return !error;
}

void save_app_config(const ConfigMap &config)
{
    save_app_config_to(config, get_app_config_path());
}

std::optional<long long> text_to_int(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'+'))
        trimmed.remove(0, 1);
    bool ok = false;
    const long long value = trimmed.toLongLong(&ok);
    // `toLongLong` accepts a plus sign itself, so after one has been removed a second must be
    // refused here: "+5" gives 5, "++5" gives nothing.
    if (!ok || trimmed.isEmpty() || trimmed.startsWith(u'+'))
        return std::nullopt;
    return value;
}

std::optional<long long> config_value_to_int(const ConfigMap &value)
{
    // This test is true for unsigned numbers too; those above the signed maximum are capped there,
    // as a plain cast would turn them negative.
    if (value.is_number_integer())
        return value.is_number_unsigned()
            ? (long long)std::min<std::uint64_t>(value.get<std::uint64_t>(), std::numeric_limits<long long>::max())
            : value.get<long long>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound lies just under 2^63 (about 9.22e18), beyond which the cast below would be
        // undefined.
        if (!std::isfinite(number) || std::fabs(number) > 9.0e18)
            return std::nullopt;
        // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
        return (long long)std::trunc(number);
    }
    if (value.is_string())
        return text_to_int(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

int get_int_setting(const ConfigMap &config, const char *key, const char *env_name, int default_value, int lower,
                     int upper, const std::function<std::optional<QString>(const char *)> &env)
{
    const auto read_env = env ? env : process_env;
    std::optional<long long> value;
    // A variable that is set hides the config value even when its text is no number: "abc" leads
    // to the default. The result is clamped in every case, the default included.
    if (const std::optional<QString> from_env = read_env(env_name))
        value = text_to_int(*from_env);
    else if (config.is_object() && config.contains(key))
        value = config_value_to_int(config.at(key));
    return clamp_to_int(value.value_or(default_value), lower, upper);
}

// Starts from `current`, so most absent or unusable keys keep the value passed in. The time zone
// offset is the exception: without a usable value it becomes 0.
StartupSettings read_startup_settings(const ConfigMap &config, StartupSettings current,
                                      const std::function<std::optional<QString>(const char *)> &env)
{
    const auto find = [&config](const char *key) -> const ConfigMap * {
        if (!config.is_object())
            return nullptr;
        const auto it = config.find(key);
        return it == config.end() ? nullptr : &*it;
    };

    if (const ConfigMap *digits = find("daily_index_digits")) {
        if (const auto value = config_value_to_int(*digits))
            current.daily_index_digits = clamp_to_int(*value, 1, 5);
    }
    if (const ConfigMap *id = find("naming_template_id"); id && id->is_string()) {
        const QString text = QString::fromStdString(id->get<std::string>());
        // Blank text keeps the current template, while text that does not parse selects the
        // default one.
        if (!text.trimmed().isEmpty())
            current.naming_template = parse_name_template(text).value_or(DEFAULT_NAME_TEMPLATE);
    }
    const ConfigMap *minutes = find("tz_offset_minutes");
    long long offset = 0;
    // Minutes win whenever present and not null; if they cannot be read the offset is 0, and the
    // hours are not consulted.
    if (minutes && !minutes->is_null()) {
        offset = config_value_to_int(*minutes).value_or(0);
    } else {
        const ConfigMap *hours = find("tz_offset_hours");
        double offset_hours = 0.0;
        bool is_number = true;
        if (hours && hours->is_number())
            offset_hours = hours->get<double>();
        else if (hours && hours->is_string())
            offset_hours = QString::fromStdString(hours->get<std::string>()).trimmed().toDouble(&is_number);
        else if (hours && !hours->is_null())
            is_number = false;
        // Fractions of a minute are cut toward zero, the same rule as a stored fractional minute.
        const double value = std::trunc(offset_hours * 60.0);
        // Rejects NaN, infinity and huge values before the cast. For example, 5.5 hours gives 330
        // and "-3.75" gives -225.
        offset = is_number && std::isfinite(value) && std::fabs(value) < 2.0e9 ? (long long)value : 0;
    }
    // The range is UTC-12:00 to UTC+14:00; 20 hours, or 1200 minutes, ends as 840.
    current.tz_offset_minutes = clamp_to_int(offset, -720, 840);
    current.file_list_page_size = get_int_setting(config, "file_list_page_size", "APP_FILE_LIST_PAGE_SIZE",
                                                   current.file_list_page_size, 20, 20000, env);
    current.file_list_render_chunk_size =
        get_int_setting(config, "file_list_render_chunk_size", "APP_FILE_LIST_RENDER_CHUNK_SIZE",
                         current.file_list_render_chunk_size, 10, 5000, env);
    if (const ConfigMap *cache = find("use_metadata_cache"))
        current.use_metadata_cache = config_switch_is_on(*cache);
    if (const ConfigMap *exiftool_only = find("exiftool_only"))
        current.exiftool_only = config_switch_is_on(*exiftool_only);
    if (const ConfigMap *filter = find("format_filter_index")) {
        if (const auto value = config_value_to_int(*filter))
            current.format_filter_index = clamp_to_int(*value, 0, 2);
    }
    if (const ConfigMap *detail = find("log_detail"))
        current.log_detail = config_switch_is_on(*detail);
    if (const ConfigMap *collapsed = find("help_pane_collapsed"))
        current.help_pane_collapsed = config_switch_is_on(*collapsed);
    if (const ConfigMap *photos = find("photo_pane_shown"))
        current.photo_pane_shown = config_switch_is_on(*photos);
    if (const ConfigMap *folder = find("preview_list_folder"); folder && folder->is_string())
        current.preview_list_folder = QString::fromStdString(folder->get<std::string>());
    if (const ConfigMap *clocks = find("camera_clocks"); clocks && clocks->is_object()) {
        // A correction that is no whole number of seconds, or beyond any clock's error, is dropped.
        current.camera_clocks.clear();
        for (auto it = clocks->begin(); it != clocks->end(); ++it) {
            // Numeric text and fractions are accepted as well: "90" gives 90, and 12.7 is kept as
            // 12.
            const auto seconds = config_value_to_int(it.value());
            if (seconds && std::llabs(*seconds) <= max_clock_correction_seconds())
                current.camera_clocks.insert(QString::fromStdString(it.key()), *seconds);
        }
    }
    if (const ConfigMap *set = find("camera_clocks_set"); set && set->is_object()) {
        current.camera_clocks_set.clear();
        for (auto it = set->begin(); it != set->end(); ++it) {
            if (it.value().is_string())
                current.camera_clocks_set.insert(
                    QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
        }
    }
    if (const ConfigMap *language = find("language"); language && language->is_string()) {
        const QString text = QString::fromStdString(language->get<std::string>());
        if (is_language_choice(text))
            current.language = text;
    }
    return current;
}

ConfigMap settings_to_config(const ConfigMap &base, const StartupSettings &settings)
{
    // Starting from the loaded object carries over keys this function does not write.
    ConfigMap data = base.is_object() ? base : ConfigMap::object();
    data["daily_index_digits"] = settings.daily_index_digits;
    data["naming_template_id"] = name_template_text(settings.naming_template).toStdString();
    data["tz_offset_minutes"] = settings.tz_offset_minutes;
    // Derived from the minutes, so 330 is stored as 5.5; reading uses it only when the minutes are
    // absent or null.
    data["tz_offset_hours"] = double(settings.tz_offset_minutes) / 60.0;
    data["format_filter_index"] = settings.format_filter_index;
    data["log_detail"] = settings.log_detail;
    data["use_metadata_cache"] = settings.use_metadata_cache;
    data["exiftool_only"] = settings.exiftool_only;
    data["file_list_page_size"] = settings.file_list_page_size;
    data["file_list_render_chunk_size"] = settings.file_list_render_chunk_size;
    data["language"] = settings.language.toStdString();
    data["help_pane_collapsed"] = settings.help_pane_collapsed;
    // An existing key is rewritten even when no corrections remain, otherwise removed ones would
    // come back at the next load.
    if (!settings.camera_clocks.isEmpty() || data.contains("camera_clocks")) {
        ConfigMap clocks = ConfigMap::object();
        ConfigMap set = ConfigMap::object();
        for (auto it = settings.camera_clocks.cbegin(); it != settings.camera_clocks.cend(); ++it) {
            clocks[it.key().toStdString()] = it.value();
            // Goes by the corrections, so a time whose camera no longer has one is not written.
            if (const QString when = settings.camera_clocks_set.value(it.key()); !when.isEmpty())
                set[it.key().toStdString()] = when.toStdString();
        }
        data["camera_clocks"] = clocks;
        data["camera_clocks_set"] = set;
    }
    data["photo_pane_shown"] = settings.photo_pane_shown;
    // Written once the list has been saved somewhere; a file that never had it stays as it was.
    if (!settings.preview_list_folder.isEmpty())
        data["preview_list_folder"] = settings.preview_list_folder.toStdString();
    return data;
}

AppConfig worker_config_from(const StartupSettings &settings)
{
    AppConfig config;
    // The settings may not have passed through the clamping in `read_startup_settings`, so at
    // least one digit is ensured here.
    config.daily_index_digits = std::max(1, settings.daily_index_digits);
    config.naming_template = settings.naming_template;
    config.format_filter = format_filter_from_index(settings.format_filter_index);
    config.tz_offset_minutes = settings.tz_offset_minutes;
    config.use_metadata_cache = settings.use_metadata_cache;
    config.exiftool_only = settings.exiftool_only;
    return config;
}
