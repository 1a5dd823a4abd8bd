#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QSizeF>

#include <array>
#include <functional>

// The rule-of-thirds grid as the viewfinder and the crop draw it: two vertical
// and two horizontal lines at a third and two thirds of an area.
namespace ThirdsGrid {

// The four lines across an area of `size`, in drawing order: the first
// vertical, the first horizontal, the second vertical, the second horizontal.
std::array<QLineF, 4> lines(const QSizeF& size);

// The four lines as one path to stroke, each first moved by `place` when
// given (onto pixel centres, say).
QPainterPath path(const QSizeF& size, const std::function<QLineF(const QLineF&)>& place = {});

}  // namespace ThirdsGrid
