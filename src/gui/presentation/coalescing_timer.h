#pragma once

#include <QTimer>

// A zero-interval single-shot timer: many requests in one turn of the event loop become one run.
inline QTimer *coalescing_timer(QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(0);
    return timer;
}

inline void start_unless_running(QTimer *timer)
{
    if (!timer->isActive())
        timer->start();
}
