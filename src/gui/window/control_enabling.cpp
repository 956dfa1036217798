#include "window/control_enabling.h"

EnabledControls enabled_controls(const EnablingInputs &in)
{
    const bool E = in.enabled;
    // Changing the preview or the selection is allowed while no rename awaits its confirmation: a
    // confirmed (or stopped and confirmed) run may be previewed again for the files it left.
    const bool CP = E && !in.rename_pending_confirm;
    const bool CS = E && !in.rename_pending_confirm;
    EnabledControls on;
    on.start = E && in.preview_valid && in.preview_has_rows && in.preview_has_renames && in.has_selection;
    on.confirm = E && in.rename_pending_confirm && in.has_rename_actions && !in.rename_confirmed
        && !in.undo_in_progress;
    on.preview = CP;
    on.settings = CP;
    on.selection = CS;
    on.filter = E;
    on.download = CP && in.preview_has_rows;
    on.log_buttons = E && in.log_has_text;
    on.undo = E && !in.worker_running && in.has_rename_actions && !in.undo_in_progress;
    on.stop = (!E || in.worker_running) && !in.stop_requested;
    on.undo_from_file = E && !in.worker_running && !in.undo_in_progress && !in.rename_pending_confirm;
    return on;
}
