#pragma once

#include <QString>

#include <functional>
#include <optional>

// The user's own folders, decided in one place: the home folder (undo logs, the settings file) and
// the cache folder (the metadata cache).
namespace user_folders {

// What the folders depend on, so every rule can be exercised in tests.
struct Inputs {
    std::function<std::optional<QString>(const char *)> env; // nullopt when unset
    QString account_home; // the home folder the password database gives for the user; may be empty
};

// Inputs of the running program: its environment and the user's entry in the password database.
Inputs current_inputs();

// HOME when it names a folder by an absolute path; else (unset, empty or relative) the password
// database's home folder; empty when neither gives one. A relative HOME would put the undo logs
// wherever the program happens to be started.
QString home_folder(const Inputs &inputs);
QString home_folder();

// The base folder of caches: XDG_CACHE_HOME when it is an absolute path (a relative one is ignored,
// as the XDG base-directory rules say), else ".cache" in the home folder; empty without a home.
// On Windows and macOS the system's own cache location.
QString cache_folder(const Inputs &inputs);
QString cache_folder();

} // namespace user_folders
