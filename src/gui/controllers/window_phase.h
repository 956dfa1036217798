#pragma once

#include <QtGlobal>

// Where the window stands. Every control's state follows from it (and from what is shown), in one
// place: enabled_controls() in the window.
enum class Phase : quint8 {
    Idle, // no preview to rename by: nothing previewed yet, a setting changed, a run kept or undone
    Previewing, // a preview runs
    Previewed, // a preview is shown and may be renamed by
    Renaming, // a rename runs
    Renamed, // a rename gave new names: Confirm keeps them, Undo puts the old ones back
    Undoing, // an undo runs
    Stopping, // Stop was asked of the preview, rename or undo that runs
};

// A preview, rename or undo runs (or is stopping).
constexpr bool phase_runs(Phase phase)
{
    return phase == Phase::Previewing || phase == Phase::Renaming || phase == Phase::Undoing
        || phase == Phase::Stopping;
}
