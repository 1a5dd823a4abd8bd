/*
 * Gives each crop preset its label and works out the centred crop for its ratio as fractions of
 * the picture's width and height.
 */
#include "editor_ui/crop_aspect.h"

QString toRaw(CropAspect aspect) {
    switch (aspect) {
    case CropAspect::free: return QStringLiteral("Free");
    case CropAspect::square: return QStringLiteral("1:1");
    case CropAspect::fourThree: return QStringLiteral("4:3");
    case CropAspect::threeTwo: return QStringLiteral("3:2");
    case CropAspect::sixteenNine: return QStringLiteral("16:9");
    }
    return {};
}

namespace {

std::optional<double> ratio(CropAspect aspect) {
    switch (aspect) {
    case CropAspect::free: return std::nullopt;
    case CropAspect::square: return 1.0;
    case CropAspect::fourThree: return 4.0 / 3.0;
    case CropAspect::threeTwo: return 1.5;
    case CropAspect::sixteenNine: return 16.0 / 9.0;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageAdjustments::UnitRect> centredCrop(CropAspect aspect, const QSizeF& size) {
    const std::optional<double> r = ratio(aspect);
    if (!r) return std::nullopt;
    const double a = size.width() / size.height();
    // The picture is too wide, so the sides go: 4000 by 3000 cropped square keeps 0.75 of the
    // width, starting at 0.125.
    if (a > *r) return ImageAdjustments::UnitRect{(1 - *r / a) / 2, 0, *r / a, 1};
    // Otherwise the height is cut: the same picture at 16:9 keeps 0.75 of it, again from 0.125.
    return ImageAdjustments::UnitRect{0, (1 - a / *r) / 2, 1, a / *r};
}
