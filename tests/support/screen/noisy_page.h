#pragma once

#include <QImage>
#include <QSize>

#include <random>

// A page to scroll through whose every sampled row differs from every other:
// noise over gradients that change with the row. One seed, one page.
inline QImage noisyPage(QSize size, unsigned seed, QImage::Format format = QImage::Format_RGB32) {
    QImage page(size, QImage::Format_RGB32);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(0, 63);
    for (int y = 0; y < page.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const int red = noise(random) + y % 192;
            const int green = noise(random) + y * 7 % 192;
            const int blue = noise(random) + x % 192;
            line[x] = qRgb(red, green, blue);
        }
    }
    return format == QImage::Format_RGB32 ? page : page.convertToFormat(format);
}
