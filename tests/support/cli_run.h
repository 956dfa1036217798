#pragma once

// vellamorine-cli run as a user runs it, with HOME and the settings file in a folder of the test's
// own and standard input that is no terminal. Needs VELLAMORINE_CLI_PATH (the tests' CMake sets it).
#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct CliRun {
    int exit_code = -1; // -1: did not finish in time, or ended by a signal
    QByteArray out;
    QByteArray err;
};

inline QProcessEnvironment cli_environment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("RENAME_MEDIA_CONFIG_PATH"), QDir(home).filePath(QStringLiteral("config.json")));
    env.remove(QStringLiteral("RENAME_MEDIA_GUI_CONFIG"));
    env.remove(QStringLiteral("RENAME_MEDIA_PORTABLE"));
    // English unless a test asks for another language.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    for (const char *name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES" })
        env.remove(QString::fromLatin1(name));
    return env;
}

inline CliRun run_cli_in(const QProcessEnvironment &env, const QStringList &arguments, int timeout_ms = 180000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELLAMORINE_CLI_PATH), arguments);
    process.closeWriteChannel();
    CliRun result;
    if (!process.waitForFinished(timeout_ms))
        return result;
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

inline CliRun run_cli(const QString &home, const QStringList &arguments, int timeout_ms = 180000)
{
    return run_cli_in(cli_environment(home), arguments, timeout_ms);
}
