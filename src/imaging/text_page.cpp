/*
 * Two independent passes over a copy of a screen image: one inverts the grey values of each cell
 * that is mostly dark, the other paints a region white. Neither changes its input.
 */
#include "imaging/text_page.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace TextPage {

namespace {

// Below this a pixel counts as dark: the middle of the grey scale.
constexpr uint8_t kDark = 128;

}  // namespace

QImage darkOnLight(const QImage& screen) {
    if (screen.isNull()) return {};
    QImage page = screen.convertToFormat(QImage::Format_Grayscale8);
    const int width = page.width();
    const int height = page.height();
    // Rounded up so that a partial last cell gets its own counter: a width of 70 gives 3 columns,
    // the last 6 pixels wide.
    const int columns = (width + kCell - 1) / kCell;

    std::vector<int> darkPixels(static_cast<std::size_t>(columns));
    for (int top = 0; top < height; top += kCell) {
        const int bottom = std::min(top + kCell, height);
        std::fill(darkPixels.begin(), darkPixels.end(), 0);
        for (int y = top; y < bottom; ++y) {
            const uint8_t* line = page.constScanLine(y);
            for (int x = 0; x < width; ++x) darkPixels[static_cast<std::size_t>(x / kCell)] += line[x] < kDark;
        }
        for (int column = 0; column < columns; ++column) {
            const int left = column * kCell;
            const int right = std::min(left + kCell, width);
            const int pixels = (right - left) * (bottom - top);
            // Only a strict majority inverts: a full cell of 1024 pixels stays at 512 dark ones
            // and turns at 513. Cells cut short by the right or bottom edge are judged by their
            // real size.
            if (2 * darkPixels[static_cast<std::size_t>(column)] <= pixels) continue;
            for (int y = top; y < bottom; ++y) {
                uint8_t* line = page.scanLine(y);
                for (int x = left; x < right; ++x) line[x] = static_cast<uint8_t>(255 - line[x]);
            }
        }
    }
    return page;
}

QImage blankedOut(const QImage& screen, const QRegion& leftOut) {
    if (screen.isNull()) return {};
    QImage page = screen.copy();
    const qreal ratio = page.devicePixelRatio();
    // The region is in pixels: the painter must not scale it by the ratio.
    page.setDevicePixelRatio(1);
    {
        // The inner scope ends the painter before the page's ratio is put back.
        QPainter painter(&page);
        painter.setClipRegion(leftOut);
        painter.fillRect(page.rect(), Qt::white);
    }
    page.setDevicePixelRatio(ratio);
    return page;
}

}  // namespace TextPage
