#pragma once

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Runs independent batch jobs, up to `parallel` at once, and hands their results back to the calling
// thread strictly in batch order, so whatever the caller does with them (events, records, progress)
// happens exactly as if the batches had run one after another.
//
// A job gets its index and a stop test. With one job at a time the job runs on the calling thread
// and its stop test is the caller's own cancel callback; otherwise jobs run on short-lived threads,
// the caller's cancel callback is asked only on the calling thread (every 0.2 s while waiting) and
// reaches the jobs through a shared flag. A new job starts as soon as a running one ends, so one
// slow batch does not hold the others up. Jobs must not call any of the caller's callbacks.
template <typename Result> class OrderedBatchRunner
{
public:
    using StopTest = std::function<bool()>;
    using Job = std::function<Result(int index, const StopTest &stop)>;

    OrderedBatchRunner(int count, int parallel, Job job, StopTest cancel)
        : m_count(std::max(0, count))
        , m_parallel(std::max(1, parallel))
        , m_job(std::move(job))
        , m_cancel(std::move(cancel))
        , m_shared(std::make_shared<Shared>(std::size_t(m_count)))
        , m_threads(std::size_t(m_count))
    {
    }

    ~OrderedBatchRunner() { stop_all(); }

    OrderedBatchRunner(const OrderedBatchRunner &) = delete;
    OrderedBatchRunner &operator=(const OrderedBatchRunner &) = delete;

    // The result of job `index` (asked in rising order), waiting for it. Nothing when the cancel
    // callback answered true while waiting; every running job is then stopped before returning.
    std::optional<Result> take(int index)
    {
        if (index < 0 || index >= m_count)
            return std::nullopt;
        if (m_parallel == 1) {
            const StopTest stop = [this] { return m_cancel && m_cancel(); };
            return m_job(index, stop);
        }

        auto next_poll = std::chrono::steady_clock::now() + kPoll;
        for (;;) {
            {
                std::unique_lock lock(m_shared->mutex);
                start_free_slots(lock);
                if (m_shared->done[std::size_t(index)])
                    break;
                m_shared->changed.wait_until(lock, next_poll);
                if (m_shared->done[std::size_t(index)])
                    break;
            }
            if (std::chrono::steady_clock::now() >= next_poll) {
                if (m_cancel && m_cancel()) {
                    stop_all();
                    return std::nullopt;
                }
                next_poll = std::chrono::steady_clock::now() + kPoll;
            }
        }
        m_threads[std::size_t(index)]->wait();
        m_threads[std::size_t(index)].reset();
        std::lock_guard lock(m_shared->mutex);
        return std::move(m_shared->results[std::size_t(index)]);
    }

private:
    static constexpr std::chrono::milliseconds kPoll { 200 };

    // What the job threads write; kept alive by each thread until it ends.
    struct Shared {
        explicit Shared(std::size_t count)
            : results(count)
            , done(count, false)
        {
        }
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::optional<Result>> results;
        std::vector<bool> done;
        int running = 0;
        std::atomic_bool stop { false };
    };

    void start_free_slots(std::unique_lock<std::mutex> &)
    {
        while (m_shared->running < m_parallel && m_next_start < m_count) {
            const int index = m_next_start++;
            ++m_shared->running;
            std::shared_ptr<Shared> shared = m_shared;
            Job job = m_job;
            m_threads[std::size_t(index)].reset(QThread::create([shared, job, index] {
                const StopTest stop = [shared] { return shared->stop.load(); };
                Result result = job(index, stop);
                std::lock_guard lock(shared->mutex);
                shared->results[std::size_t(index)] = std::move(result);
                shared->done[std::size_t(index)] = true;
                --shared->running;
                shared->changed.notify_all();
            }));
            m_threads[std::size_t(index)]->start();
        }
    }

    void stop_all()
    {
        m_shared->stop.store(true);
        for (std::unique_ptr<QThread> &thread : m_threads) {
            if (thread) {
                thread->wait();
                thread.reset();
            }
        }
    }

    int m_count;
    int m_parallel;
    Job m_job;
    StopTest m_cancel;
    std::shared_ptr<Shared> m_shared;
    std::vector<std::unique_ptr<QThread>> m_threads;
    int m_next_start = 0;
};
