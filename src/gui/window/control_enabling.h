#pragma once

#include "controllers/window_phase.h"

// Which controls a person may use, decided in one place from the window's phase.
struct EnablingInputs {
    Phase phase = Phase::Idle;
    bool preview_has_rows = false;
    // The preview renames at least one file (false when every row keeps its name).
    bool preview_has_renames = true;
    bool has_selection = false;
    // A rename's steps are known, so Undo can take them back.
    bool has_rename_actions = false;
    bool log_has_text = false;
};

struct EnabledControls {
    bool start = false;
    bool confirm = false;
    bool preview = false;
    bool settings = false; // template, index width, offset, metadata cache
    bool selection = false; // Select Folder, Select Files
    bool filter = false;
    bool download = false;
    bool log_buttons = false; // Copy, Save, Clear
    bool undo = false;
    bool stop = false;
    bool undo_from_file = false;
};

EnabledControls enabled_controls(const EnablingInputs &in);
