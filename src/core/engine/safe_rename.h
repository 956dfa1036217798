#pragma once

#include <QString>

// Renames a file without ever replacing an existing one: a plain POSIX rename would silently
// destroy a file that appeared at the target after the caller looked. On success returns true;
// on failure returns false and puts the system's reason into *error (when given). A taken
// target fails with the system's "file exists" message.
bool safe_rename(const QString &src, const QString &dst, QString *error = nullptr);

namespace engine {

// Test seam: called right before every rename of safe_rename (made == false) and right after
// one succeeded (made == true). Crash tests kill their child process from here; the program
// itself never sets it.
using SafeRenameObserver = void (*)(const QString &src, const QString &dst, bool made);
void set_safe_rename_observer(SafeRenameObserver observer);

} // namespace engine
