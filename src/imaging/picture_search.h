#pragma once

#include <QImage>
#include <QRect>

#include <optional>

// Where a picture shows, pixel for pixel, inside a larger one: a window of
// ours in a screenshot of the desktop, where the desktop, not we, chose its
// place. Compared in grey, first at a quarter of the size, then at full
// size around the best place found; none unless the match is near exact.
namespace PictureSearch {

std::optional<QRect> find(const QImage& within, const QImage& picture);

}  // namespace PictureSearch
