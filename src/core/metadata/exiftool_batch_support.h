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

// Windows opens a console window for every console child unless told not to; elsewhere the child
// gets its memory limit (0: none) before it starts.
void prepare_child(QProcess &process, int memory_limit_mb = 0);

// The option that makes ExifTool announce each file it begins, on its error stream.
inline const QString EXIFTOOL_PROGRESS_OPTION = QStringLiteral("-progress");

// Takes ExifTool's progress lines ("======== name [3/50]") out of an error stream; gives the
// highest file number they announce (the file begun last), 0 when there are none.
int take_progress_lines(QByteArray &stderr_bytes);
// The highest file number the whole progress lines of an error stream announce so far.
int count_progress_lines(const QByteArray &stderr_bytes);

// Why a command that ran gave no answer to use: it ran out of time, ran out of memory, or ended
// without answering (killed, crashed). None for an answer, good or bad, ExifTool gave itself.
enum class CommandFailure { None, TimedOut, OutOfMemory, Ended };
CommandFailure command_failure(const ExifToolRunOutcome &run);
// The reason a file is skipped for, in English (translated in the "Skip" context).
QString failure_reason(CommandFailure failure);

// The files of a batch still to be read after a command failed: the file ExifTool was on when it
// failed is read again alone, the others again without it; a file that fails alone is given up.
// When ExifTool did not say which file it was on, the files are halved. Every failure takes a file
// out or halves a group, so a batch ends after at most about twice as many commands as bad files.
class BatchRecovery
{
public:
    // The command holding `paths` failed after ExifTool began `files_started` of them.
    void failed(const QStringList &paths, int files_started, CommandFailure failure);
    // The next group of files to read, if any.
    std::optional<QStringList> next();
    // Files given up, with their reason.
    QList<std::pair<QString, QString>> given_up;

private:
    QList<QStringList> m_pending;
};

// Writes `paths` to a new, closed argument file in the temporary folder; nothing (and the reason in
// `error`) when it cannot be written. Removing the object deletes the file.
std::unique_ptr<QTemporaryFile> write_argument_file(const QStringList &paths, QString *error);

// Deletes an argument file after its run; a failure to delete is ignored.
void remove_argument_file(std::unique_ptr<QTemporaryFile> &file);

// The path of a CSV row, from "SourceFile" or, when the output began with a byte-order mark, from
// the header name that carries it.
QString row_source_file(const CsvRow &row);

} // namespace exiftool_detail
