#include "window/control_enabling.h"

EnabledControls enabled_controls(const EnablingInputs &in)
{
    const Phase phase = in.phase;
    const bool runs = phase_runs(phase);
    // Changing the preview or the selection is allowed while no rename awaits its confirmation: a
    // confirmed (or stopped and confirmed) run may be previewed again for the files it left.
    const bool free = phase == Phase::Idle || phase == Phase::Previewed;
    EnabledControls on;
    on.start = phase == Phase::Previewed && in.preview_has_rows && in.preview_has_renames && in.has_selection;
    on.confirm = phase == Phase::Renamed && in.has_rename_actions;
    on.preview = free;
    on.settings = free;
    on.selection = free;
    on.filter = !runs;
    on.download = free && in.preview_has_rows;
    on.log_buttons = !runs && in.log_has_text;
    on.undo = !runs && in.has_rename_actions;
    on.stop = runs && phase != Phase::Stopping;
    on.undo_from_file = free;
    return on;
}
