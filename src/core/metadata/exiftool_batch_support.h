#pragma once

#include "metadata/csv_reader.h"
#include "metadata/exiftool_client.h"

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <optional>

class QProcess;

// Pieces the main pass and the fallback pass of the ExifTool client share.
namespace exiftool_detail {

// One ExifTool command of a batch: its options, then the batch's files.
struct BatchCommand {
    QStringList options;
    QStringList paths;
};

// What one command of a batch gave. `argument_file_error` is set when a command run as a process of
// its own could not write its argument file (and so never ran).
struct CommandOutcome {
    ExifToolRunOutcome run;
    std::optional<QString> argument_file_error;
};

// The commands of one batch, one after another: `first` gives the first command; `next` takes a
// command's outcome into the batch's result and gives the following command, or nothing when the
// batch is done. Both run on the calling thread or, with processes of their own, on a batch
// thread: they touch no callback and no shared state.
template <typename Result> struct BatchSteps {
    std::function<BatchCommand(int index)> first;
    std::function<std::optional<BatchCommand>(int index, Result &result, const CommandOutcome &outcome)> next;
};

// Runs one command as an ExifTool process of its own, the files in an argument file.
CommandOutcome run_one_shot(const ExifToolClient &client, const BatchCommand &command, int timeout_seconds,
    const ExifToolCancelCallback &cancel);

// All commands of batch `index`, each as a process of its own; stops early when `stop` answers true.
template <typename Result>
Result run_steps_one_shot(const ExifToolClient &client, const BatchSteps<Result> &steps, int index,
    int timeout_seconds, const ExifToolCancelCallback &stop)
{
    Result result {};
    std::optional<BatchCommand> command = steps.first(index);
    for (bool first = true; command; first = false) {
        // A stop between two commands of a batch starts no further process.
        if (!first && stop && stop())
            break;
        const CommandOutcome outcome = run_one_shot(client, *command, timeout_seconds, stop);
        command = steps.next(index, result, outcome);
    }
    return result;
}

// Windows opens a console window for every console child unless told not to.
void prepare_child(QProcess &process);

// Writes `paths` to a new, closed argument file in the temporary folder; nothing (and the reason in
// `error`) when it cannot be written. Removing the object deletes the file.
std::unique_ptr<QTemporaryFile> write_argument_file(const QStringList &paths, QString *error);

// Deletes an argument file after its run; a failure to delete is ignored.
void remove_argument_file(std::unique_ptr<QTemporaryFile> &file);

// The path of a CSV row, from "SourceFile" or, when the output began with a byte-order mark, from
// the header name that carries it.
QString row_source_file(const CsvRow &row);

} // namespace exiftool_detail
