#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// A blurred shadow of a shape, rendered once and drawn as an image, so views
// can keep it between repaints and only render it again when the shape
// changes size.
class SoftShadow {
public:
    // blurRadius is the distance over which the shadow fades out; offset moves
    // it (y grows downwards).
    SoftShadow(const QPainterPath& shape, const QColor& color, double blurRadius, QPointF offset);

    void paint(QPainter& painter) const;

    const QImage& image() const { return image_; }
    QPointF origin() const { return origin_; }

private:
    QImage image_;
    QPointF origin_;
};
