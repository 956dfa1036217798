/*
 * Keeps a set of ExifTool processes running, one per slot, so that batches need not start their
 * own. prepare() settles the mode once: persistent when every process answers a first command,
 * otherwise one process per batch. After that process() hands out the child of a slot and replaces
 * one that has died, while kill(), stop() and close() end children with growing patience. The
 * slots own the children, so a pointer handed out is good only until its slot is emptied or
 * refilled.
 */
#include "metadata/exiftool_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>

namespace {

// Also the shortest time between two questions to the cancel callback in prepare().
constexpr int kPollMs = 200;
constexpr int kTerminateGraceMs = 1000;
// How long a fresh process may take to answer its first command; ExifTool compiles for a
// fraction of a second on an idle machine, several on a busy one.
constexpr int kFirstAnswerMs = 15000;

} // namespace

ExifToolSession::ExifToolSession(const QString &program, const QString &version, int memory_limit_mb)
    : m_program(program)
    , m_version(version.trimmed())
    , m_memory_limit_mb(memory_limit_mb)
{
}

ExifToolSession::~ExifToolSession()
{
    close();
}

// Final for this session: prepare() returns at once when the mode is no longer undecided.
void ExifToolSession::fall_back(const QString &reason, const ExifToolEventCallback &on_event)
{
    stop();
    m_slots.clear();
    m_mode = Mode::OneShot;
    if (on_event) {
        on_event({ LogKind::Progress,
            QT_TRANSLATE_NOOP("Log",
                "ExifTool is not kept running between batches (%1); each batch starts its own ExifTool "
                "process."),
            { reason } });
    }
}

// Gives false only when cancelled. True also covers the fall-back, so it does not mean that
// processes are running. After a cancel the mode is still undecided, and a later call starts
// afresh.
bool ExifToolSession::prepare(
    int count, const ExifToolEventCallback &on_event, const ExifToolCancelCallback &cancel)
{
    if (m_mode != Mode::Undecided)
        return true;
    bool numeric = false;
    const double version = m_version.toDouble(&numeric);
    // An unknown version (a client that was not checked) is left to the first answer.
    if (numeric && version < kMinimumVersion) {
        fall_back(QCoreApplication::translate("Log", "ExifTool %1 is older than %2")
                      .arg(m_version, QString::number(kMinimumVersion, 'f', 2)),
            on_event);
        return true;
    }

    count = std::max(1, count);
    for (int index = 0; index < count; ++index) {
        QString error;
        PersistentExifTool *child = process(index, &error);
        if (!child) {
            fall_back(QCoreApplication::translate("Log", "it could not be started: %1").arg(error), on_event);
            return true;
        }
        // Sent to each child before any answer is awaited, so they start up side by side under one
        // shared deadline.
        child->send({ QStringLiteral("-ver") });
    }

    const QDeadlineTimer deadline(kFirstAnswerMs);
    QElapsedTimer since_poll;
    since_poll.start();
    for (;;) {
        bool all_answered = true;
        for (int index = 0; index < count; ++index) {
            PersistentExifTool &child = *m_slots[std::size_t(index)];
            if (!child.busy())
                continue;
            // A single child can be waited on for the full interval. With several, a short wait
            // each keeps a slow one from holding up the others.
            if (!child.poll(count == 1 ? kPollMs : 5)) {
                all_answered = false;
                continue;
            }
            const ExifToolRunOutcome answer = child.take_outcome();
            if (answer.exit_code != 0) {
                fall_back(
                    QCoreApplication::translate("Log", "it did not answer its first command"), on_event);
                return true;
            }
        }
        if (all_answered) {
            m_mode = Mode::Persistent;
            return true;
        }
        if (since_poll.elapsed() >= kPollMs) {
            if (cancel && cancel()) {
                stop();
                return false;
            }
            since_poll.restart();
        }
        // Tested after a full round of polling, so an answer that arrives in the last round still
        // counts.
        if (deadline.hasExpired()) {
            fall_back(QCoreApplication::translate("Log", "it did not answer its first command"), on_event);
            return true;
        }
    }
}

// Gives the running child of a slot, starting one if needed. Null means a negative index, which
// leaves `error` untouched, or a failed start, which fills it and empties the slot.
PersistentExifTool *ExifToolSession::process(int index, QString *error)
{
    if (index < 0)
        return nullptr;
    if (m_slots.size() <= std::size_t(index))
        m_slots.resize(std::size_t(index) + 1);
    std::unique_ptr<PersistentExifTool> &slot = m_slots[std::size_t(index)];
    if (slot && slot->running())
        return slot.get();
    if (slot)
        slot->reap(0);
    slot = std::make_unique<PersistentExifTool>(m_program, m_memory_limit_mb);
    if (const std::optional<QString> failure = slot->start()) {
        if (error)
            *error = *failure;
        slot.reset();
        return nullptr;
    }
    return slot.get();
}

// Never starts anything; null when the slot is empty or does not exist.
PersistentExifTool *ExifToolSession::current(int index) const
{
    if (index < 0 || std::size_t(index) >= m_slots.size())
        return nullptr;
    return m_slots[std::size_t(index)].get();
}

// Ends one child by force and without a grace period. The slot is emptied but not erased, so the
// other indexes still hold.
void ExifToolSession::kill(int index)
{
    if (index < 0 || std::size_t(index) >= m_slots.size() || !m_slots[std::size_t(index)])
        return;
    m_slots[std::size_t(index)]->stop(true);
    m_slots[std::size_t(index)]->reap(0);
    m_slots[std::size_t(index)].reset();
}

// An empty list means every child.
void ExifToolSession::stop(const std::vector<int> &indexes)
{
    std::vector<PersistentExifTool *> targets;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i]
            && (indexes.empty() || std::find(indexes.begin(), indexes.end(), int(i)) != indexes.end()))
            targets.push_back(m_slots[i].get());
    }
    // Asked together, so the grace second is shared rather than spent once per process.
    for (PersistentExifTool *child : targets)
        child->stop(false);
    const QDeadlineTimer grace(kTerminateGraceMs);
    // The remaining time falls to 0 once the second is used up, so later children add no further
    // wait.
    for (PersistentExifTool *child : targets)
        child->reap(int(grace.remainingTime()));
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i] && std::find(targets.begin(), targets.end(), m_slots[i].get()) != targets.end())
            m_slots[i].reset();
    }
}

// Idle children are asked to close by themselves; those in the middle of a command are stopped.
void ExifToolSession::close()
{
    std::vector<int> busy;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i])
            continue;
        if (m_slots[i]->busy())
            busy.push_back(int(i));
        else
            m_slots[i]->request_close();
    }
    // The test is needed: with an empty list stop() would end the idle children too, just after
    // they were asked to close.
    if (!busy.empty())
        stop(busy);
    const QDeadlineTimer grace(kTerminateGraceMs);
    for (std::unique_ptr<PersistentExifTool> &slot : m_slots) {
        if (slot)
            slot->reap(int(grace.remainingTime()));
    }
    m_slots.clear();
}
