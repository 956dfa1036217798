#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

enum class CliCommand { Preview, Rename, Undo, Formats, Help, Version };

struct CliOptions {
    CliCommand command = CliCommand::Help;
    QStringList paths;
    std::optional<QString> format_filter; // "all", "photo" or "video"
    std::optional<QString> template_id;   // "A1", "A2" or "A3"
    std::optional<int> daily_index_digits;
    std::optional<int> tz_offset_minutes;
    bool json = false;
    bool verbose = false;
    bool yes = false;
    bool latest = false;
};

QString cli_usage();

// The parsed command line, or a one-line error for a usage mistake.
std::variant<CliOptions, QString> parse_cli_arguments(const QStringList &arguments);
