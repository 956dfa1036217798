#pragma once

#include "metadata/exiftool_client.h"

#include <QList>
#include <QStringList>

// Collects what the metadata reader reports through its event and progress callbacks.
struct Capture {
    QList<LogEvent> events;
    QList<int> progress;
    int cancel_calls = 0;

    ExifToolEventCallback on_event()
    {
        return [this](const LogEvent &event) { events.append(event); };
    }
    ExifToolProgressCallback on_progress()
    {
        return [this](int value) { progress.append(value); };
    }
    // "type|S or -|message" per event, S marking a batch-level summary.
    QStringList event_texts() const
    {
        QStringList texts;
        for (const LogEvent &event : events)
            texts.append(QStringLiteral("%1|%2|%3")
                             .arg(event_type_text(event.type), event.summary ? "S" : "-", event.message));
        return texts;
    }
};
