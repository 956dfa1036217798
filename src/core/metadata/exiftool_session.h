#pragma once

#include "metadata/exiftool_client.h"
#include "metadata/persistent_exiftool.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The ExifTool processes kept running for one session of the client: up to one per side-by-side
// batch slot. The first use checks that ExifTool can stay open (its version, and an answer to
// "-ver" as the first command); when it cannot, the session says so once and every batch starts
// its own process as without a session. Everything is called from the thread that made it.
class ExifToolSession
{
public:
    // `memory_limit_mb`: each process's address space (0: no limit).
    ExifToolSession(const QString &program, const QString &version, int memory_limit_mb = 0);
    ~ExifToolSession(); // ends every process, killing the ones that do not end by themselves

    ExifToolSession(const ExifToolSession &) = delete;
    ExifToolSession &operator=(const ExifToolSession &) = delete;

    // Decides, on the first call, whether the processes can be kept running, with `count` of them
    // started and answering. Gives false only when cancelled while waiting for their answer.
    bool prepare(int count, const ExifToolEventCallback &on_event, const ExifToolCancelCallback &cancel);
    bool persistent() const { return m_mode == Mode::Persistent; }

    // The process of slot `index`, started afresh when it is not running; nothing when it could
    // not be started (the reason in `error`).
    PersistentExifTool *process(int index, QString *error);
    // The process of slot `index` as it is, running or not; nothing when the slot is empty.
    PersistentExifTool *current(int index) const;
    // Ends the process of one slot at once (a batch that timed out or lost its process).
    void kill(int index);
    // Stops the given slots' processes, or all when empty: asked to terminate together, given one
    // second, then killed.
    void stop(const std::vector<int> &indexes = {});
    // Ends every process: idle ones are asked to quit, the rest are stopped.
    void close();

    // The first ExifTool version that keeps its exit status and "#[CSTR]" lines in this mode.
    static constexpr double kMinimumVersion = 12.10;

private:
    enum class Mode { Undecided, Persistent, OneShot };

    void fall_back(const QString &reason, const ExifToolEventCallback &on_event);

    QString m_program;
    QString m_version;
    int m_memory_limit_mb = 0;
    Mode m_mode = Mode::Undecided;
    std::vector<std::unique_ptr<PersistentExifTool>> m_slots;
};
