/*
 * Decodes a photo through the photo reader and shrinks it by area averaging when its longer side
 * exceeds the limit, keeping the full size beside it.
 */
#include "editing/photo_proxy.h"

#include "editing/photo_reader.h"
#include "imaging/codecs/bgra_image.h"

#include <opencv2/imgproc.hpp>

#include <QColorSpace>

#include <algorithm>
#include <cmath>

std::expected<PhotoProxy, EditorError> PhotoProxy::load(const QString& path, int maxDimension) {
    auto source = PhotoReader::readUpright(path);
    if (!source) return std::unexpected(source.error());
    const QSize sourceSize = source->size();
    const int longer = std::max(sourceSize.width(), sourceSize.height());
    // A 4000 × 3000 photo at 1400 gives 0.35, so 1400 × 1050; a 1000 × 800 one gives 1.4 and stays
    // whole.
    const double scale = double(std::max(maxDimension, 1)) / longer;
    if (scale >= 1) return PhotoProxy(std::move(*source), sourceSize, maxDimension);

    // A uniform reduction by `scale`, each side rounded and at least one pixel.
    const QSize size(std::max(1, int(std::lround(sourceSize.width() * scale))),
                     std::max(1, int(std::lround(sourceSize.height() * scale))));
    QImage scaled(size, source->format());
    cv::Mat into = Codecs::matView(scaled);
    // `into` already has the target size and type, so resize fills `scaled` in place instead of
    // allocating.
    cv::resize(Codecs::constMatView(*source), into, into.size(), 0, 0, cv::INTER_AREA);
    scaled.setColorSpace(source->colorSpace());
    return PhotoProxy(std::move(scaled), sourceSize, maxDimension);
}
