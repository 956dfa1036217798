/*
 * Finds the home and cache folders from an Inputs value, so the rules can run on given data
 * instead of the process. On Windows and macOS Qt answers and the inputs are ignored. Elsewhere an
 * absolute path from the environment wins, and cache_folder() falls back on the result of
 * home_folder().
 */
#include "records/user_folders.h"

#include "records/platform.h"

#include <QDir>
#include <QStandardPaths>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace user_folders {

namespace {

std::optional<QString> process_env(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QString account_home()
{
#if defined(Q_OS_UNIX)
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when it has no limit to report; 16384 bytes are used then.
    std::vector<char> buffer(std::size_t(size > 0 ? size : 16384));
    struct passwd entry {
    };
    struct passwd *found = nullptr;
    // A user without an entry gives 0 with `found` left null, hence both tests. pw_dir points into
    // `buffer`, so it is copied into a QString before returning.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return QString::fromLocal8Bit(found->pw_dir);
#endif
    return QString();
}

bool is_absolute(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path);
}

} // namespace

Inputs current_inputs()
{
    return Inputs { process_env, account_home() };
}

QString home_folder(const Inputs &inputs)
{
    if (current_platform() != OsPlatform::Other)
        return QDir::homePath();
    // Inputs without a reader function use the process environment.
    const auto env = inputs.env ? inputs.env : process_env;
    const std::optional<QString> home = env("HOME");
    if (home && is_absolute(*home))
        return QDir::cleanPath(*home);
    return is_absolute(inputs.account_home) ? QDir::cleanPath(inputs.account_home) : QString();
}

QString home_folder()
{
    return home_folder(current_inputs());
}

QString cache_folder(const Inputs &inputs)
{
    if (current_platform() != OsPlatform::Other)
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const auto env = inputs.env ? inputs.env : process_env;
    const std::optional<QString> xdg = env("XDG_CACHE_HOME");
    if (xdg && is_absolute(*xdg))
        return QDir::cleanPath(*xdg);
    const QString home = home_folder(inputs);
    // An empty home must be returned as it is: QDir of an empty path means the current folder.
    return home.isEmpty() ? QString() : QDir(home).filePath(QStringLiteral(".cache"));
}

QString cache_folder()
{
    return cache_folder(current_inputs());
}

} // namespace user_folders
