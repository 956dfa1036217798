#include "engine/job_context.h"

#include <algorithm>

JobContext::JobContext(StopToken stop)
    : m_stop(std::move(stop))
{
}

JobContext::~JobContext() = default;

void JobContext::progress(int percent)
{
    // Each report may wake another thread: a value already shown is not sent again (a large
    // library's rows would otherwise send a million of them).
    percent = std::clamp(percent, 0, 100);
    if (percent == m_progress_shown)
        return;
    m_progress_shown = percent;
    on_progress(percent);
}
