#pragma once

#include <QImage>
#include <QRegion>

// A screen made ready for a text reader trained on dark print on white paper:
// one grey byte per pixel (a third of what the reader would otherwise
// threshold and copy), and the dark parts of the screen (a dark theme, a
// title bar, a dark side bar) turned light, so that their light text reads
// as dark text too. Without that, the reader skips light text on a dark
// ground or reads each such line twice, the second time inverted.
namespace TextPage {

// Square cells of this many pixels are turned light or left as they are, each
// whole: a cell is dark when most of its pixels are. Text covers well under
// half of any cell this large, so its ground decides.
inline constexpr int kCell = 32;

// Format_Grayscale8, the size of `screen`; a null image gives a null image.
QImage darkOnLight(const QImage& screen);

// A copy of `screen` with the part `leftOut` covers (in its pixels, whatever
// its device pixel ratio) painted white: an empty page there, which the
// reader passes over at almost no cost.
QImage blankedOut(const QImage& screen, const QRegion& leftOut);

}  // namespace TextPage
