#pragma once

#include "naming/camera_clock.h"
#include "records/format_filter.h"
#include "records/name_template.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

enum class CliCommand { Preview, Rename, Undo, History, Formats, Cache, Cameras, Help, Version };

struct CliOptions {
    CliCommand command = CliCommand::Help;
    QStringList paths;
    std::optional<FormatFilter> format_filter;
    std::optional<NameTemplate> name_template;
    std::optional<int> daily_index_digits;
    std::optional<int> tz_offset_minutes;
    bool json = false;
    bool verbose = false;
    bool yes = false;
    bool latest = false;
    bool no_cache = false; // read every file again, leaving the metadata cache alone
    bool no_thumbnails = false; // leave the shared thumbnail cache as it is after the renames
    bool exiftool_only = false; // read every photo with ExifTool, none natively
    bool clear = false;    // "cache --clear"
    bool match = false; // "cameras --match REFERENCE OTHER"
    QList<ClockOption> clocks; // each --clock "CAMERA=CORRECTION", for this run only
};

QString cli_usage();

// The --lang option ("--lang zh_CN" or "--lang=en"), taken out of the arguments wherever it stands
// before "--": the language asked for ("en", "zh_CN", or "system" when none), or a usage error.
struct LanguageOption {
    QString language = QStringLiteral("system");
    QString error;
};
LanguageOption take_language_option(QStringList &arguments);

// The parsed command line, or a one-line error for a usage mistake.
std::variant<CliOptions, QString> parse_cli_arguments(const QStringList &arguments);

// The usage error for a PATH or LOGFILE that does not exist, found before anything runs.
std::optional<QString> check_cli_paths(const CliOptions &options);

// The usage error for a raw argument that no text can hold (its bytes are not valid UTF-8): such a
// name would otherwise turn into a different path.
std::optional<QString> check_raw_argument(const QByteArray &argument);
