#pragma once

#include <QFont>
#include <QStringList>

#include <optional>

// Frames of the file list's busy icon and the font that draws them.
struct SpinnerFrames {
    QStringList frames;
    std::optional<QFont> font;
};

QStringList default_spinner_families();
QStringList braille_spinner_frames();
QStringList ascii_spinner_frames();

// The ten braille frames in the first of `families` whose metrics hold all ten, at `point_size`
// (9 when not positive); else "|", "/", "-", "\" in Consolas.
SpinnerFrames probe_spinner_frames(int point_size, const QStringList &families = default_spinner_families());
