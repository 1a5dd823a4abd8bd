#pragma once

#include <opencv2/core/mat.hpp>

#include <QHashFunctions>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

    // The crop aspect presets, in the order the editor offers them.
    class AspectPreset {
    public:
        enum class Kind { free, square, fourThree, threeTwo, sixteenNine };

        // Implicit: a preset is nothing but its kind.
        constexpr AspectPreset(Kind kind = Kind::free) : kind_(kind) {}

        // Every preset in order: "Free", "1:1", "4:3", "3:2", "16:9".
        static std::span<const AspectPreset> allCases();
        // The preset of a raw value; none for any other text.
        static std::optional<AspectPreset> fromRaw(const QString& raw);

        Kind kind() const { return kind_; }
        // Its raw value, which is also its identity.
        QString raw() const;
        // Width ÷ height; none for free.
        std::optional<double> ratio() const;
        // The largest centred rectangle of the preset's ratio inside a
        // picture of `size` pixels, in unit coordinates; none for free. A
        // size without area gives the whole picture.
        std::optional<UnitRect> centredCrop(QSizeF size) const;

        friend bool operator==(AspectPreset, AspectPreset) = default;
        friend size_t qHash(AspectPreset preset, size_t seed = 0) { return qHash(preset.raw(), seed); }

    private:
        Kind kind_;
    };

    // The stages of `apply`, in the order they run.
    enum class Stage {
        crop,
        quarterTurns,
        whiteBalance,
        exposure,
        highlightsAndShadows,
        contrastAndSaturation,
        filterPreset,
        sharpening,
        vignette,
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
    // the picture gives an empty result. Sharpening is an unsharp mask of
    // luma (radius 1.7 px); the vignette darkens towards the corners with
    // radius 1.6. Safe on any thread.
    cv::Mat apply(const cv::Mat& bgra) const;
    // The same, appending to `ran` each stage that ran, in order.
    cv::Mat apply(const cv::Mat& bgra, std::vector<Stage>& ran) const;
};

// The crop aspect presets by their short name, as the editor's chips use them.
using AspectPreset = ImageAdjustments::AspectPreset;
