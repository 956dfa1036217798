#include "cli_options.h"
#include "cli_session.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    const auto parsed = parse_cli_arguments(arguments);
    if (const auto *error = std::get_if<QString>(&parsed)) {
        std::fprintf(stderr, "vellamorine-cli: %s\n%s", error->toUtf8().constData(), cli_usage().toUtf8().constData());
        return 2;
    }
    CliSession session(std::get<CliOptions>(parsed));
    const int code = session.run();
    std::fflush(stdout);
    return code;
}
