#pragma once

#include "editing/image_adjustments.h"

#include <QImage>

// A clip's frame as the saved copy will show it: the recipe's grade, filter,
// crop and turns applied to the frame as it is drawn. The neutral recipe
// gives the frame itself. Pure; any thread.
QImage gradedFrame(const QImage& frame, const ImageAdjustments& recipe);
