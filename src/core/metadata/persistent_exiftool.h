#pragma once

#include "metadata/exiftool_client.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

// One ExifTool process started with "-stay_open True -@ -": it reads one command after another
// from its standard input, each ended by "-execute", and answers each with "{ready}" on standard
// output; "-echo4" puts the command's exit status on standard error. At most one command is in
// flight at a time. Everything is called from the thread that made the object.
class PersistentExifTool
{
public:
    // `memory_limit_mb`: the process's address space (0: no limit).
    explicit PersistentExifTool(const QString &program, int memory_limit_mb = 0);
    ~PersistentExifTool(); // kills a process that is still running

    PersistentExifTool(const PersistentExifTool &) = delete;
    PersistentExifTool &operator=(const PersistentExifTool &) = delete;

    // Starts the process; nothing on success, else the reason.
    std::optional<QString> start();
    bool running() const;

    // Sends one command: its options, then the files in argument-file form.
    void send(const QStringList &options, const QStringList &paths = {});
    bool busy() const { return m_command_id != 0; }
    // Milliseconds since the command in flight was sent.
    qint64 elapsed_ms() const { return m_sent.elapsed(); }
    // Milliseconds since the command in flight began its latest file ("-progress"), or was sent.
    qint64 file_elapsed_ms() const { return m_file_clock.elapsed(); }

    // Gathers output, waiting at most `wait_ms` for more. True when the command in flight has its
    // whole answer, or the process has ended (the answer is then incomplete).
    bool poll(int wait_ms);
    // The answer of the command in flight as the outcome of one command: its exit status, both
    // streams; a process that ended before answering gives exit code -1 and what it wrote.
    ExifToolRunOutcome take_outcome();

    // Asks the process to end (terminate) without waiting; `kill_now` ends it at once instead.
    void stop(bool kill_now);
    // Waits until the process has ended, at most `wait_ms`, then kills it; it is reaped either way.
    void reap(int wait_ms);
    // Ends a process that is idle: "-stay_open False", its standard input closed.
    void request_close();

private:
    bool answer_complete();

    QString m_program;
    int m_memory_limit_mb = 0;
    std::unique_ptr<QProcess> m_process;
    int m_files_begun = 0;
    QElapsedTimer m_file_clock;
    QByteArray m_stdout;
    QByteArray m_stderr;
    qint64 m_command_id = 0;
    QElapsedTimer m_sent;
    std::optional<int> m_status;
    qsizetype m_stdout_end = -1;
    qsizetype m_stderr_end = -1;
};
