#pragma once

#include "core/capture_mode.h"

#include <QStringList>

class OrluneState;

// The file formats the camera tab offers: photos in "heif", "png", "jpeg";
// movies in "mov", "mp4". Which one is in force depends on the mode, and
// choosing one writes the state's photo or movie format accordingly.
namespace CaptureFormats {

// The menu's entries for a mode, in menu order.
QStringList forMode(CaptureMode mode);

// The format in force: the movie format when the mode's list holds "mov",
// else the photo format.
QString current(const OrluneState& state);

// Writes the chosen format into the property of the current mode's kind.
void choose(OrluneState& state, const QString& format);

}  // namespace CaptureFormats
