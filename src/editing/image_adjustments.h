#pragma once

#include <opencv2/core/mat.hpp>

#include <QString>

#include <cstdint>
#include <optional>

// The edit recipe: one small value describing a whole photo edit as nine
// numbers, a filter id, an optional crop and a count of quarter turns. A
// recipe never changes a source file; `apply` always makes a new picture.
struct ImageAdjustments {
    // A crop in unit coordinates of the picture it is applied to: (0, 0) is
    // the lower-left corner, (1, 1) the upper-right, y pointing up. Nothing
    // clamps it to the unit square.
    struct UnitRect {
        double x = 0;
        double y = 0;
        double width = 1;
        double height = 1;

        friend bool operator==(const UnitRect&, const UnitRect&) = default;
    };

    float exposure = 0;        // EV stops
    float contrast = 1;        // factor
    float saturation = 1;      // factor; 0 is grey
    float highlights = 1;      // highlight amount
    float shadows = 0;         // shadow amount
    float temperature = 6500;  // target white balance, kelvin
    float tint = 0;            // target white-balance tint
    float sharpness = 0;       // luminance sharpening
    float vignette = 0;        // vignette intensity
    QString filterID = QStringLiteral("none");
    std::optional<UnitRect> crop;
    std::int64_t rotationQuarters = 0;  // clockwise; counted modulo 4

    // Field by field: 4 quarter turns differ from 0, though both render alike.
    friend bool operator==(const ImageAdjustments&, const ImageAdjustments&) = default;

    // The clockwise quarter turns `apply` renders, 0 to 3.
    int effectiveQuarterTurns() const;

    // The recipe's stages on a BGRA picture (CV_8UC4), in their fixed order:
    // crop, quarter turns, white balance, exposure, highlights and shadows,
    // contrast and saturation, filter preset, sharpening, vignette. A stage
    // at its neutral value is skipped before anything is computed, so the
    // neutral recipe returns `bgra` itself. Never fails: a picture of another
    // type passes through. The result may be a view into the input (a crop
    // alone); Looks::normalise makes it a picture of its own. A crop outside
    // the picture gives an empty result. Safe on any thread.
    cv::Mat apply(const cv::Mat& bgra) const;
};
