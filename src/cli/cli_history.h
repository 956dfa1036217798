#pragma once

#include <QByteArray>

// `history`: every run found in the recovery folders, newest first, one line per run (its start,
// state, renames, folder and log, separated by tabs), or one JSON object with --json.
QByteArray history_output(bool json);
int run_history_command(bool json);
