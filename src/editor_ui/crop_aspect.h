#pragma once

#include "editing/image_adjustments.h"

#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

// The crop presets of the editor's chips, in the order they are offered.
enum class CropAspect { free, square, fourThree, threeTwo, sixteenNine };

inline constexpr std::array kAllCropAspects{CropAspect::free, CropAspect::square, CropAspect::fourThree,
                                            CropAspect::threeTwo, CropAspect::sixteenNine};

// The chip's label and the preset's identity: "Free", "1:1", "4:3", "3:2", "16:9".
QString toRaw(CropAspect aspect);

// The largest centred unit rectangle of the preset's width-to-height ratio
// inside a picture of `size` pixels; none for Free.
std::optional<ImageAdjustments::UnitRect> centredCrop(CropAspect aspect, const QSizeF& size);
