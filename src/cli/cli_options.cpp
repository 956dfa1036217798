/*
 * Turns the command line into a CliOptions value or an error text, without printing anything
 * itself. The table in option_specs decides which options exist, which commands accept them and
 * whether they take a value; apply_option then stores each one, and the closing switch in
 * parse_cli_arguments checks the paths each command needs. --lang is not in the table:
 * take_language_option removes it from the list and must run before the parser, which would refuse
 * it as unknown. Checks on raw bytes and on the file system are separate functions, so parsing
 * depends on the texts alone.
 */
#include "cli_options.h"

#include "selection/file_list_scanner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// What the parser has to know about an option before it looks at the value.
struct OptionSpec {
    bool takes_value;
    QList<CliCommand> commands;
};

// These lists are the commands an option is accepted for; using one with another command is an
// error, not silently ignored.
const QList<CliCommand> kRunCommands = {CliCommand::Preview, CliCommand::Rename};
const QList<CliCommand> kOutputCommands = {CliCommand::Preview, CliCommand::Rename, CliCommand::Undo};
// The commands that read a selection's metadata.
const QList<CliCommand> kReadCommands = { CliCommand::Preview, CliCommand::Rename, CliCommand::Cameras };

// The table is built on the first call and shared afterwards. A new option needs an entry here and
// a branch in apply_option, which does nothing for a name it does not know.
const QHash<QString, OptionSpec> &option_specs()
{
    static const QHash<QString, OptionSpec> specs = {
        { QStringLiteral("--filter"), { true, kReadCommands } },
        { QStringLiteral("--template"), { true, kRunCommands } },
        { QStringLiteral("--digits"), { true, kRunCommands } },
        { QStringLiteral("--tz-offset-minutes"), { true, kReadCommands } },
        { QStringLiteral("--json"),
            { false, kOutputCommands + QList<CliCommand> { CliCommand::History, CliCommand::Cameras } } },
        { QStringLiteral("--verbose"), { false, kOutputCommands } },
        { QStringLiteral("--yes"), { false, { CliCommand::Rename, CliCommand::Undo } } },
        { QStringLiteral("--latest"), { false, { CliCommand::Undo } } },
        { QStringLiteral("--no-cache"), { false, kReadCommands } },
        { QStringLiteral("--exiftool-only"), { false, kReadCommands } },
        { QStringLiteral("--no-thumbnails"), { false, { CliCommand::Rename, CliCommand::Undo } } },
        { QStringLiteral("--clear"), { false, { CliCommand::Cache } } },
        { QStringLiteral("--match"), { false, { CliCommand::Cameras } } },
        { QStringLiteral("--clock"), { true, { CliCommand::Cameras } } },
    };
    return specs;
}

// Both bounds are allowed. Spaces around the number are ignored, while empty text, trailing
// letters and numbers too large for an int give no value: with bounds 1 and 5, " 3 " gives 3, and
// "6" and "3x" give nothing.
std::optional<int> bounded_int(const QString &text, int lower, int upper)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < lower || value > upper)
        return std::nullopt;
    return value;
}

// Applies one option with its value; gives an error text on a bad value.
std::optional<QString> apply_option(CliOptions &options, const QString &name, const QString &value)
{
    if (name == QLatin1String("--filter")) {
        // parse_format_filter may accept other spellings, so the parsed value is turned back into
        // text and compared with what was typed.
        options.format_filter = parse_format_filter(value);
        // Spelled exactly: "--filter Photo" is refused as before.
        if (!options.format_filter || format_filter_text(*options.format_filter) != value)
            return QCoreApplication::translate("Cli", "--filter takes all, photo or video, not '%1'")
                .arg(value);
    } else if (name == QLatin1String("--template")) {
        // The field is simply overwritten, as with the other single values, so the last of several
        // --template options counts.
        options.name_template = parse_name_template(value);
        if (!options.name_template)
            return QCoreApplication::translate("Cli", "--template takes A1, A2 or A3, not '%1'").arg(value);
    } else if (name == QLatin1String("--digits")) {
        // The bounds are repeated in the message below and in cli_usage(), so the three must
        // change together.
        options.daily_index_digits = bounded_int(value, 1, 5);
        if (!options.daily_index_digits)
            return QCoreApplication::translate("Cli", "--digits takes a whole number from 1 to 5, not '%1'")
                .arg(value);
    } else if (name == QLatin1String("--tz-offset-minutes")) {
        // The range is 12 hours back to 14 hours ahead: -12 x 60 = -720 and 14 x 60 = 840.
        options.tz_offset_minutes = bounded_int(value, -720, 840);
        if (!options.tz_offset_minutes)
            return QCoreApplication::translate(
                "Cli", "--tz-offset-minutes takes a whole number from -720 to 840, not '%1'")
                .arg(value);
    } else if (name == QLatin1String("--json")) {
        options.json = true;
    } else if (name == QLatin1String("--verbose")) {
        options.verbose = true;
    } else if (name == QLatin1String("--yes")) {
        options.yes = true;
    } else if (name == QLatin1String("--latest")) {
        options.latest = true;
    } else if (name == QLatin1String("--no-cache")) {
        options.no_cache = true;
    } else if (name == QLatin1String("--no-thumbnails")) {
        options.no_thumbnails = true;
    } else if (name == QLatin1String("--exiftool-only")) {
        options.exiftool_only = true;
    } else if (name == QLatin1String("--clear")) {
        options.clear = true;
    } else if (name == QLatin1String("--match")) {
        options.match = true;
    } else if (name == QLatin1String("--clock")) {
        QString why;
        // The reason for a refusal comes back in why and serves as the key for its own
        // translation. Without an entry in the "Cli" context it is shown as it stands.
        const std::optional<ClockOption> clock = parse_clock_option(value, &why);
        if (!clock)
            return QCoreApplication::translate("Cli", "--clock '%1': %2")
                .arg(value, QCoreApplication::translate("Cli", why.toUtf8().constData()));
        // Unlike the single values, corrections add up, so one run can correct several cameras.
        // They keep the order of the command line.
        options.clocks.append(*clock);
    }
    return std::nullopt;
}

} // namespace

// The whole text is one translation key. Any change to it, even to a space, needs the translations
// updated, or the English text is shown.
QString cli_usage()
{
    return QCoreApplication::translate("Cli",
        "Usage:\n"
        "  vellamorine-cli preview [OPTIONS] PATH...\n"
        "  vellamorine-cli rename  [OPTIONS] [--yes] PATH...\n"
        "  vellamorine-cli undo    [--yes] [--no-thumbnails] (LOGFILE | --latest)\n"
        "  vellamorine-cli history [--json]\n"
        "  vellamorine-cli formats\n"
        "  vellamorine-cli cache --clear\n"
        "  vellamorine-cli cameras [OPTIONS] [--clock CAMERA=CORRECTION]... PATH...\n"
        "  vellamorine-cli cameras --match REFERENCE OTHER\n"
        "  vellamorine-cli --help | --version\n"
        "\n"
        "PATH is one folder, or one or more media files.\n"
        "\n"
        "Options:\n"
        "  --filter all|photo|video       which files to take (default: the saved setting, else all)\n"
        "  --template A1|A2|A3            naming template (default: the saved setting, else A1)\n"
        "  --digits 1..5                  width of the daily index (default: the saved setting, else 3)\n"
        "  --tz-offset-minutes -720..840  minutes added to every capture time (default: the saved setting, "
        "else 0)\n"
        "  --json                         print one JSON object on standard output\n"
        "  --verbose                      print every log line, not only the summary lines\n"
        "  --yes                          do not ask for confirmation\n"
        "  --latest                       undo the newest undo log of the recovery folder\n"
        "  --no-cache                     read every file again, without the metadata cache\n"
        "  --exiftool-only                read photos with ExifTool only (none natively with libexiv2)\n"
        "  --no-thumbnails                leave the shared thumbnail cache as it is (by default the\n"
        "                                 thumbnails of renamed files move to their new names)\n"
        "  --clear                        drop every entry of the metadata cache\n"
        "  --clock CAMERA=[+|-]H:MM[:SS]  correct that camera's clock for this run (cameras lists the "
        "names)\n"
        "  --match                        the correction that makes OTHER's camera read REFERENCE's time\n"
        "  --lang en|zh_CN                language of the messages (default: the system's locale)\n"
        "\n"
        "Exit codes: 0 success, 1 failure, 2 usage error or refused confirmation, 3 stopped.\n");
}

// Returns the options, or the text of the first error met. The command must come first, because
// each option is checked against it while the arguments are read from left to right.
std::variant<CliOptions, QString> parse_cli_arguments(const QStringList &arguments)
{
    CliOptions options;
    if (arguments.isEmpty())
        return QCoreApplication::translate("Cli", "missing command");
    const QString first = arguments.first();
    // Help is recognised only in place of the command; "preview --help" is refused as an unknown
    // option.
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        if (arguments.size() > 1)
            return QCoreApplication::translate("Cli", "--help takes no further arguments");
        options.command = CliCommand::Help;
        return options;
    }
    if (first == QLatin1String("--version")) {
        if (arguments.size() > 1)
            return QCoreApplication::translate("Cli", "--version takes no further arguments");
        options.command = CliCommand::Version;
        return options;
    }
    static const QHash<QString, CliCommand> commands = { { QStringLiteral("preview"), CliCommand::Preview },
        { QStringLiteral("rename"), CliCommand::Rename }, { QStringLiteral("undo"), CliCommand::Undo },
        { QStringLiteral("history"), CliCommand::History },
        { QStringLiteral("formats"), CliCommand::Formats }, { QStringLiteral("cache"), CliCommand::Cache },
        { QStringLiteral("cameras"), CliCommand::Cameras } };
    // The test is needed because value() on a missing key gives a default CliCommand, which could
    // pass for a real command.
    if (!commands.contains(first))
        return QCoreApplication::translate("Cli", "unknown command '%1'").arg(first);
    options.command = commands.value(first);

    // Set by a bare "--". Everything after it is a path, which lets a file whose name starts with
    // two dashes be given.
    bool options_ended = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString argument = arguments.at(i);
        // Only two dashes start an option, so "-x" is taken as a path. Options and paths may be
        // mixed in any order.
        if (options_ended || !argument.startsWith(QLatin1String("--")) || argument == QLatin1String("-")) {
            options.paths.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            options_ended = true;
            continue;
        }
        // Only the first equals sign parts name and value. "--digits=3" splits at 8 into
        // "--digits" and "3", and "--clock=Cam=+0:05" keeps "Cam=+0:05" whole as its value.
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const auto option = option_specs().constFind(name);
        if (option == option_specs().constEnd())
            return QCoreApplication::translate("Cli", "unknown option '%1'").arg(name);
        if (!option->commands.contains(options.command))
            return QCoreApplication::translate("Cli", "option '%1' does not apply to '%2'").arg(name, first);
        QString value;
        if (option->takes_value) {
            if (equals >= 0) {
                // The value may be empty here, as in "--digits="; apply_option has to refuse it,
                // and bounded_int does so for the numbers.
                value = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, even with leading dashes,
                // which lets "--tz-offset-minutes -60" work. Moving i on keeps it from being read
                // again as a path.
                value = arguments.at(++i);
            } else {
                return QCoreApplication::translate("Cli", "option '%1' needs a value").arg(name);
            }
        } else if (equals >= 0) {
            // A switch given as "--json=no" is an error, since ignoring the value would turn the
            // switch on.
            return QCoreApplication::translate("Cli", "option '%1' takes no value").arg(name);
        }
        if (const std::optional<QString> error = apply_option(options, name, value))
            return *error;
    }

    // These checks wait until all arguments are read, because an option such as --latest or
    // --match may follow the paths it affects.
    switch (options.command) {
    case CliCommand::Preview:
    case CliCommand::Rename:
        if (options.paths.isEmpty())
            return QCoreApplication::translate("Cli", "'%1' needs at least one PATH").arg(first);
        break;
    case CliCommand::Undo:
        // With --latest there must be no path; without it, exactly one.
        if (options.latest ? !options.paths.isEmpty() : options.paths.size() != 1)
            return QCoreApplication::translate("Cli", "'undo' takes either one LOGFILE or --latest");
        break;
    case CliCommand::Formats:
        if (!options.paths.isEmpty())
            return QCoreApplication::translate("Cli", "'formats' takes no arguments");
        break;
    case CliCommand::Cache:
        // Clearing is the only action of this command, so it must be asked for by name.
        if (!options.clear || !options.paths.isEmpty())
            return QCoreApplication::translate("Cli", "'cache' takes --clear");
        break;
    case CliCommand::Cameras:
        // The exact count matters to run_cameras, which reads paths 0 and 1 in a match. A
        // correction given by hand is refused, as the match is there to find one.
        if (options.match && (options.paths.size() != 2 || !options.clocks.isEmpty()))
            return QCoreApplication::translate(
                "Cli", "'cameras --match' takes two files: REFERENCE and OTHER");
        if (options.paths.isEmpty())
            return QCoreApplication::translate("Cli", "'%1' needs at least one PATH").arg(first);
        break;
    case CliCommand::History:
        if (!options.paths.isEmpty())
            return QCoreApplication::translate("Cli", "'history' takes no arguments");
        break;
    // Both commands have already returned above; the cases keep the switch complete.
    case CliCommand::Help:
    case CliCommand::Version:
        break;
    }
    return options;
}

// Gives an error for the first path that does not exist, or nothing. It tests existence only, not
// whether the path is a file or a folder.
std::optional<QString> check_cli_paths(const CliOptions &options)
{
    // Undo with --latest names no file, so there is nothing to check for it.
    const bool takes_paths = options.command == CliCommand::Preview || options.command == CliCommand::Rename
        || options.command == CliCommand::Cameras || (options.command == CliCommand::Undo && !options.latest);
    if (!takes_paths)
        return std::nullopt;
    for (const QString &path : options.paths) {
        if (!QFileInfo::exists(path))
            return QCoreApplication::translate("Cli", "no such file or folder: '%1'").arg(path);
    }
    return std::nullopt;
}

// Takes the argument as raw bytes, because the loss shows only before it becomes text.
std::optional<QString> check_raw_argument(const QByteArray &argument)
{
    // The name is decoded and encoded again; if the bytes differ, no text can stand for it. Where
    // names are UTF-8, a lone byte FF decodes to the replacement character, which encodes to EF BF
    // BD and so no longer matches.
    if (QFile::encodeName(QFile::decodeName(argument)) == argument)
        return std::nullopt;
    return QCoreApplication::translate("Cli", "'%1': name is not valid UTF-8")
        .arg(escape_invalid_utf8(argument));
}

// Removes each --lang option with its value from the caller's list, so that what is left can be
// parsed as if it had not been there. On an error it returns at once and leaves the rest of the
// list as it is.
LanguageOption take_language_option(QStringList &arguments)
{
    LanguageOption option;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString argument = arguments.at(i);
        // What follows "--" is a path, so a file called --lang stays in the list.
        if (argument == QLatin1String("--"))
            break;
        QString value;
        if (argument == QLatin1String("--lang")) {
            if (i + 1 >= arguments.size()) {
                option.error = QCoreApplication::translate("Cli", "option '%1' needs a value").arg(argument);
                return option;
            }
            // The value is read before the removal, which drops both entries at once.
            value = arguments.at(i + 1);
            arguments.remove(i, 2);
        } else if (argument.startsWith(QLatin1String("--lang="))) {
            // "--lang=" is 7 characters long, so the value begins at index 7 and may be empty,
            // which the check below refuses.
            value = argument.mid(7);
            arguments.remove(i);
        } else {
            continue;
        }
        // After the removal the next argument sits at index i, and the loop's own step would skip
        // it. At index 0 this makes i -1 for a moment, so the index must be signed.
        --i;
        if (value != QLatin1String("en") && value != QLatin1String("zh_CN")) {
            option.error
                = QCoreApplication::translate("Cli", "--lang takes en or zh_CN, not '%1'").arg(value);
            return option;
        }
        // The loop goes on, so a later --lang replaces this one.
        option.language = value;
    }
    return option;
}
