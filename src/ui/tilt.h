#pragma once

#include <QSizeF>
#include <QTransform>

// A flat item turned about one of its centre lines, seen in perspective: the
// edge that turns away shrinks towards the centre line, the other grows. The
// eye stands at the item's larger side divided by `perspective` in front of it
// (so 1 is a strong perspective, 0.5 a mild one, 0 none). The transform works
// in the item's own coordinates with the origin at its centre; compose it
// with the item's placement. QTransform::rotate about an axis uses one fixed
// eye distance for every size, which makes small items look flat.
namespace Tilt {

enum class Axis { vertical, horizontal };

// Positive angles bring the right edge (about the vertical axis) or the
// bottom edge (about the horizontal axis) towards the viewer.
QTransform rotation(double degrees, Axis axis, QSizeF itemSize, double perspective);

}  // namespace Tilt
