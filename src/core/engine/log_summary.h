#pragma once

#include <QString>

// Whether a worker log line belongs to the short log (shown when verbose logging is off): status
// markers, errors, failures and system events.
bool is_summary_log_line(const QString &message);
