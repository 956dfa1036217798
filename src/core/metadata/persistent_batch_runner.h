#pragma once

#include "metadata/exiftool_batch_support.h"
#include "metadata/exiftool_session.h"
#include "metadata/ordered_batch_runner.h"

#include <QElapsedTimer>

#include <memory>
#include <optional>
#include <vector>

// Runs the batches on the session's kept-running ExifTool processes, up to `parallel` at once,
// all from the calling thread, and hands their results back strictly in batch order, so events,
// records and progress come out exactly as with one process per batch.
//
// The cancel callback is asked every 0.2 s while waiting; a stop ends every process at once. A
// command that overruns the time-out costs only its own process: it is killed, the batch gets a
// timed-out outcome, and the slot's next command starts a fresh process.
template <typename Result> class PersistentBatchRunner
{
public:
    PersistentBatchRunner(ExifToolSession &session, int count, int parallel,
        exiftool_detail::BatchSteps<Result> steps, int timeout_seconds, ExifToolCancelCallback cancel,
        int file_seconds = 0)
        : m_session(session)
        , m_count(std::max(0, count))
        , m_steps(std::move(steps))
        , m_timeout_ms(qint64(std::max(0, timeout_seconds)) * 1000)
        , m_file_ms(qint64(std::max(0, file_seconds)) * 1000)
        , m_cancel(std::move(cancel))
        , m_results(std::size_t(m_count))
        , m_done(std::size_t(m_count), false)
        , m_slot_batch(std::size_t(std::max(1, parallel)), -1)
        , m_slot_watched(std::size_t(std::max(1, parallel)), false)
    {
    }

    // Batches still in flight when the caller stops taking results lose their processes.
    ~PersistentBatchRunner()
    {
        std::vector<int> busy;
        for (std::size_t slot = 0; slot < m_slot_batch.size(); ++slot) {
            if (m_slot_batch[slot] >= 0)
                busy.push_back(int(slot));
        }
        if (!busy.empty())
            m_session.stop(busy);
    }

    PersistentBatchRunner(const PersistentBatchRunner &) = delete;
    PersistentBatchRunner &operator=(const PersistentBatchRunner &) = delete;

    // The result of batch `index` (asked in rising order), waiting for it. Nothing when the cancel
    // callback answered true while waiting; every process has then been stopped.
    std::optional<Result> take(int index)
    {
        if (index < 0 || index >= m_count)
            return std::nullopt;
        QElapsedTimer since_poll;
        since_poll.start();
        for (;;) {
            start_free_slots();
            if (m_done[std::size_t(index)])
                return std::move(m_results[std::size_t(index)]);
            if (since_poll.elapsed() >= kPollMs) {
                if (m_cancel && m_cancel()) {
                    m_session.stop();
                    std::fill(m_slot_batch.begin(), m_slot_batch.end(), -1);
                    return std::nullopt;
                }
                since_poll.restart();
            }
            wait_for_answers(int(kPollMs - std::min<qint64>(kPollMs, since_poll.elapsed())));
        }
    }

private:
    static constexpr int kPollMs = 200;
    // With two commands in flight the wait alternates between them in short slices.
    static constexpr int kSliceMs = 4;

    void start_free_slots()
    {
        for (std::size_t slot = 0; slot < m_slot_batch.size() && m_next_start < m_count; ++slot) {
            if (m_slot_batch[slot] >= 0)
                continue;
            const int index = m_next_start++;
            m_results[std::size_t(index)] = Result {};
            send(int(slot), index, m_steps.first(index));
        }
    }

    // Sends a command of batch `index` on `slot`; a process that cannot be started answers at once.
    void send(int slot, int index, exiftool_detail::BatchCommand command)
    {
        for (;;) {
            QString error;
            if (PersistentExifTool *child = m_session.process(slot, &error)) {
                child->send(command.options, command.paths);
                m_slot_watched[std::size_t(slot)]
                    = m_file_ms > 0 && command.options.contains(exiftool_detail::EXIFTOOL_PROGRESS_OPTION);
                m_slot_batch[std::size_t(slot)] = index;
                return;
            }
            exiftool_detail::CommandOutcome outcome;
            outcome.run.start_error = error;
            std::optional<exiftool_detail::BatchCommand> next
                = m_steps.next(index, *m_results[std::size_t(index)], outcome);
            if (!next) {
                finish(slot, index);
                return;
            }
            command = std::move(*next);
        }
    }

    void finish(int slot, int index)
    {
        m_done[std::size_t(index)] = true;
        m_slot_batch[std::size_t(slot)] = -1;
    }

    void wait_for_answers(int wait_ms)
    {
        std::vector<int> busy;
        for (std::size_t slot = 0; slot < m_slot_batch.size(); ++slot) {
            if (m_slot_batch[slot] >= 0)
                busy.push_back(int(slot));
        }
        for (const int slot : busy) {
            const int index = m_slot_batch[std::size_t(slot)];
            PersistentExifTool *child = m_session.current(slot);
            exiftool_detail::CommandOutcome outcome;
            if (!child || !child->busy()) {
                m_session.kill(slot);
            } else {
                const bool watched = m_slot_watched[std::size_t(slot)];
                qint64 left = m_timeout_ms > 0 ? m_timeout_ms - child->elapsed_ms() : qint64(wait_ms);
                if (watched)
                    left = std::min(left, m_file_ms - child->file_elapsed_ms());
                const qint64 wanted = busy.size() > 1 ? std::min<qint64>(kSliceMs, wait_ms) : qint64(wait_ms);
                if (child->poll(int(std::clamp<qint64>(std::min(left, wanted), 0, kPollMs)))) {
                    outcome.run = child->take_outcome();
                    // A process that ended without answering is not used again.
                    if (!child->running() || outcome.run.exit_code == -1)
                        m_session.kill(slot);
                } else if ((m_timeout_ms > 0 && child->elapsed_ms() >= m_timeout_ms)
                    || (watched && child->file_elapsed_ms() >= m_file_ms)) {
                    // The files it had begun tell which one it was on.
                    outcome.run = child->take_outcome();
                    outcome.run.exit_code = -1;
                    m_session.kill(slot);
                    outcome.run.timed_out = true;
                } else {
                    continue;
                }
            }
            std::optional<exiftool_detail::BatchCommand> next
                = m_steps.next(index, *m_results[std::size_t(index)], outcome);
            if (next)
                send(slot, index, std::move(*next));
            else
                finish(slot, index);
        }
    }

    ExifToolSession &m_session;
    int m_count;
    exiftool_detail::BatchSteps<Result> m_steps;
    qint64 m_timeout_ms;
    qint64 m_file_ms; // time per file of a command with "-progress"; 0: none
    ExifToolCancelCallback m_cancel;
    std::vector<std::optional<Result>> m_results;
    std::vector<bool> m_done;
    std::vector<int> m_slot_batch; // batch in flight per slot, -1 when free
    std::vector<bool> m_slot_watched; // the command in flight is held to the time per file
    int m_next_start = 0;
};

// The batches of one pass, on the session's kept-running processes when there are any, else
// each command as a process of its own (batches side by side on threads of their own).
template <typename Result> class ExifToolBatchRunner
{
public:
    ExifToolBatchRunner(const ExifToolClient &client, ExifToolSession *session, int count, int parallel,
        exiftool_detail::BatchSteps<Result> steps, int timeout_seconds, ExifToolCancelCallback cancel)
    {
        if (session && session->persistent()) {
            m_persistent = std::make_unique<PersistentBatchRunner<Result>>(*session, count, parallel,
                std::move(steps), timeout_seconds, std::move(cancel), client.limits.file_seconds);
            return;
        }
        auto job = [&client, steps = std::move(steps), timeout_seconds](
                       int index, const ExifToolCancelCallback &stop) {
            return exiftool_detail::run_steps_one_shot(client, steps, index, timeout_seconds, stop);
        };
        m_one_shot = std::make_unique<OrderedBatchRunner<Result>>(
            count, parallel, std::move(job), std::move(cancel));
    }

    std::optional<Result> take(int index)
    {
        return m_persistent ? m_persistent->take(index) : m_one_shot->take(index);
    }

private:
    std::unique_ptr<PersistentBatchRunner<Result>> m_persistent;
    std::unique_ptr<OrderedBatchRunner<Result>> m_one_shot;
};
