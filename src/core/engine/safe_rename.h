#pragma once

#include <QString>

// Renames a file without ever replacing an existing one: a plain POSIX rename would silently
// destroy a file that appeared at the target after the caller looked. On success returns true;
// on failure returns false and puts the system's reason into *error (when given). A taken
// target fails with the system's "file exists" message.
bool safe_rename(const QString &src, const QString &dst, QString *error = nullptr);
