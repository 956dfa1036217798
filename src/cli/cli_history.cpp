/*
 * Turns the list of past runs into output, either one JSON object or one line of tab-separated
 * fields per run. history_output builds all the bytes without printing, and run_history_command
 * writes them to standard output. Both forms take their runs from read_run_history and keep its
 * order.
 */
#include "cli_history.h"
#include "cli_print.h"

#include "engine/text_escape.h"
#include "engine/run_history.h"

#include <QCoreApplication>
#include <QDir>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

using Json = nlohmann::ordered_json;

// Local time, as the window shows it.
QString started_text(const QDateTime &started, const QString &format)
{
    // An invalid start gives an empty text, which the text form replaces by "unknown".
    return started.isValid() ? started.toLocalTime().toString(format) : QString();
}

} // namespace

// With no runs the JSON form still gives an object with an empty list, while the text form gives
// no bytes at all. run_history_command relies on that difference.
QByteArray history_output(bool json)
{
    const QList<RunHistoryEntry> runs = read_run_history();
    if (json) {
        Json list = Json::array();
        for (const RunHistoryEntry &run : runs) {
            // A run whose start is not known has null for "started", so a reader need not parse an
            // empty string as a time.
            Json item { { "undo_log", utf8(QDir::toNativeSeparators(run.log_path)) },
                { "started",
                    run.started.isValid()
                        ? Json(utf8(started_text(run.started, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))))
                        : Json() },
                { "folder", utf8(QDir::toNativeSeparators(run.common_folder)) }, { "renames", run.renames },
                { "state", utf8(run.state_text()) }, { "remaining", run.remaining },
                { "damaged_lines", run.damaged_lines } };
            // "error" and "pid" appear only where they apply, so a reader must test for the keys.
            if (!run.readable)
                item["error"] = utf8(run.read_error);
            if (run.holder)
                item["pid"] = run.holder->pid;
            list.push_back(std::move(item));
        }
        const Json result { { "success", true }, { "runs", std::move(list) } };
        // By default dump() throws on bytes that are not valid UTF-8; the replace handler writes a
        // replacement character instead.
        return QByteArray::fromStdString(result.dump(2, ' ', false, Json::error_handler_t::replace)) + '\n';
    }
    // Tabs part the fields; every field has its control characters escaped, so a name can neither
    // add a field nor fake a line.
    QByteArray text;
    for (const RunHistoryEntry &run : runs) {
        const QString started = started_text(run.started, QString::fromLatin1(LOG_TIME_FORMAT));
        QString state = undo_log_state_display(run.state);
        if (run.holder && run.holder->pid > 0)
            state = QCoreApplication::translate("Cli", "%1 (pid %2)").arg(state).arg(run.holder->pid);
        const QStringList fields { started.isEmpty() ? QCoreApplication::translate("Cli", "unknown")
                                                     : started,
            state,
            QCoreApplication::translate("Cli", "%n renamed", nullptr, int(run.renames)),
            QDir::toNativeSeparators(run.common_folder), QDir::toNativeSeparators(run.log_path) };
        QStringList escaped;
        // Escaping has to come before the join, or the separating tabs would be escaped too.
        for (const QString &field : fields)
            escaped.append(escape_control_characters(field));
        text += escaped.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    return text;
}

int run_history_command(bool json)
{
    const QByteArray output = history_output(json);
    // The notice goes to standard error, so a script reading the output sees zero lines. The exit
    // code is still 0.
    if (output.isEmpty())
        std::fputs(QCoreApplication::translate("Cli", "No runs found in the recovery folders.\n")
                       .toUtf8()
                       .constData(),
            stderr);
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    return 0;
}
