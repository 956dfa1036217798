/*
 * Starts the command-line tool and returns its exit code. The language option is taken out and the
 * translators installed before the arguments are checked: first their raw bytes, then their
 * syntax, then their paths. The first check to fail prints its error with the usage text and
 * returns 2, so the session gets only options that passed.
 */
#include "cli_options.h"
#include "cli_session.h"
#include "records/language.h"
#include "engine/text_escape.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    const auto usage_error = [](const QString &error) {
        std::fprintf(stderr, "vellamorine-cli: %s\n%s", escape_control_characters(error).toUtf8().constData(),
                     cli_usage().toUtf8().constData());
        return 2;
    };
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // The language first, so that every message (a usage error too) is in it.
    const LanguageOption language = take_language_option(arguments);
    install_translators(app, resolve_language(language.language));
    if (!language.error.isEmpty())
        return usage_error(language.error);
    // Reads argv itself because arguments() already holds decoded text; index 0, the program name,
    // is skipped.
    for (int i = 1; i < argc; ++i) {
        if (const std::optional<QString> error = check_raw_argument(QByteArray(argv[i])))
            return usage_error(*error);
    }

    const auto parsed = parse_cli_arguments(arguments);
    if (const auto *error = std::get_if<QString>(&parsed))
        return usage_error(*error);
    if (const std::optional<QString> error = check_cli_paths(std::get<CliOptions>(parsed)))
        return usage_error(*error);
    CliSession session(std::get<CliOptions>(parsed));
    const int code = session.run();
    std::fflush(stdout);
    return code;
}
