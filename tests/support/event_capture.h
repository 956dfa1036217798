/*
 * Records callback reports in arrival order so a test can compare them afterwards.
 */
#pragma once

#include "metadata/exiftool_client.h"

#include <QList>
#include <QStringList>

// Collects what the metadata reader reports through its event and progress callbacks.
struct Capture {
    QList<LogEvent> events;
    QList<int> progress;
    int cancel_calls = 0;

    // The callback keeps a pointer to this object, so the Capture must outlive it.
    ExifToolEventCallback on_event()
    {
        return [this](const LogEvent &event) { events.append(event); };
    }
    ExifToolProgressCallback on_progress()
    {
        return [this](int value) { progress.append(value); };
    }
    // "kind|text" per event.
    QStringList event_texts() const
    {
        // Indexed by the numeric value of the event's kind, so the order must match that enum: 2
        // gives "warning|text".
        static const char *const kinds[] = { "progress", "summary", "warning", "error", "detail" };
        QStringList texts;
        for (const LogEvent &event : events)
            texts.append(QStringLiteral("%1|%2").arg(QLatin1String(kinds[int(event.kind)]), event.text()));
        return texts;
    }
};
