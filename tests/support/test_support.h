#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class LocalDateTime;

// Points HOME, the cache folder and the configuration variables at a fresh temporary folder for the
// rest of the test process, so nothing is ever written into the real home folder. Returns that folder.
QString isolate_home();

// Writes a file (creating its folders) and returns its absolute path; fails the test on error.
QString write_file(const QString &path, const QByteArray &content = QByteArray("x"));

// Folder of the shared real camera files; empty when it cannot be found.
QString corpus_dir();

// File names (not paths) directly inside a folder, sorted.
QStringList list_names(const QString &folder);

// A file's bytes, empty when it cannot be read.
QByteArray read_all(const QString &path);

// "name=content" of every file directly inside a folder, sorted by name.
QStringList folder_state(const QString &folder);

// Log lines without their leading "[YYYY-MM-DD HH:MM:SS] " stamp.
QStringList unstamped(const QStringList &lines);

// The processes whose parent is this test process, as "pid name state" (zombies included, so a
// child that was never waited for counts too). Linux only; empty elsewhere.
QStringList child_processes();
// Files named by raw bytes, for names that a QString path cannot hold (not valid UTF-8).
// Writes one, making its folders; false on error.
bool write_raw_file(const QByteArray &path, const QByteArray &content = QByteArray());
// Its bytes, or nothing when it cannot be read.
std::optional<QByteArray> read_raw_file(const QByteArray &path);
// Removes everything under `folder` whose name is not valid UTF-8 (QTemporaryDir cannot).
void remove_names_not_utf8(const QString &folder);

// A capture time written as names write it: "yyyy-MM-dd_HH.mm.ss", or "yyyy-MM-dd" (midnight).
LocalDateTime capture_time_of(const QString &text);
