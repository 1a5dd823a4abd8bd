/*
 * Renders a filled shape into a padded premultiplied image, blurs it once, and keeps the image
 * with its offset origin for repeated drawing.
 */
#include "ui/painting/soft_shadow.h"

#include "imaging/codecs/bgra_image.h"

#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <cmath>

SoftShadow::SoftShadow(const QPainterPath& shape, const QColor& color, double blurRadius, QPointF offset) {
    // The padding covers three sigmas, since sigma is half the radius: a radius of 10 gives 16
    // pixels a side.
    const double margin = std::ceil(blurRadius * 1.5) + 1;
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    if (bounds.isEmpty()) return;
    image_ = QImage(bounds.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    {
        // The scope ends the painter before the blur touches the image's pixels.
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-bounds.topLeft());
        painter.fillPath(shape, color);
    }
    if (blurRadius > 0) {
        cv::Mat pixels = Codecs::matView(image_);
        // A blur "radius" in interface terms spreads about twice the Gaussian's sigma.
        cv::GaussianBlur(pixels, pixels, cv::Size(0, 0), blurRadius / 2.0);
    }
    origin_ = bounds.topLeft() + offset;
}

void SoftShadow::paint(QPainter& painter) const {
    if (!image_.isNull()) painter.drawImage(origin_, image_);
}
