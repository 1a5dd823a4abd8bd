#pragma once

#include <QImage>

#include <algorithm>

// The spread of grey levels in a picture, sampled on a grid of about 64 by 64
// points: 0 for a picture of one colour (blank, or never painted), up to 255.
// A picture kept for a person to look at should show something.
inline int greySpread(const QImage& picture) {
    if (picture.isNull()) return 0;
    const int stepX = std::max(1, picture.width() / 64);
    const int stepY = std::max(1, picture.height() / 64);
    int darkest = 255;
    int lightest = 0;
    for (int y = 0; y < picture.height(); y += stepY) {
        for (int x = 0; x < picture.width(); x += stepX) {
            const int grey = qGray(picture.pixel(x, y));
            darkest = std::min(darkest, grey);
            lightest = std::max(lightest, grey);
        }
    }
    return lightest - darkest;
}

// Whether a picture shows more than one flat colour.
inline bool showsSomething(const QImage& picture) { return greySpread(picture) >= 16; }
