#pragma once

#include "records/platform.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace titlebar {

// "#RRGGBB" (blanks around it allowed, the "#" optional) as a Windows COLORREF, 0x00BBGGRR with
// red in the lowest byte; no value for anything else.
std::optional<quint32> hex_rgb_to_colorref(const QString &hex_color);

// Colours the caption bar of a top-level window through the desktop window manager. Only Windows
// has that call; elsewhere, and on any failure, nothing happens. Returns whether the call was made
// and accepted.
bool apply_caption_color(WId window_handle, bool is_active, OsPlatform platform = current_platform());

} // namespace titlebar
