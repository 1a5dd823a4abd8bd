#pragma once

#include "imaging/image.h"

#include <opencv2/core/mat.hpp>

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// A filter look: a text id the state, profiles and edit recipes store, a
// display name and the operation that applies it to a BGRA image. Two presets
// are the same preset when their ids are equal.
struct FilterPreset {
    QString id;
    QString name;
    std::function<cv::Mat(const cv::Mat&)> build;

    // Every filter in table order.
    static std::span<const FilterPreset> all();
    // The row with that id; the identity row "none" for any other text.
    static const FilterPreset& preset(const QString& id);

    // The same look as `build`, but its colour stages stay queued on the image,
    // so they run in one pass together with the stages before and after.
    imaging::Image apply(const imaging::Image& image) const;

    friend bool operator==(const FilterPreset& lhs, const FilterPreset& rhs) { return lhs.id == rhs.id; }
};

// A creative effect of the camera's effect picker, shown in sections by group.
struct CreativeEffect {
    enum class Group { none, multiply, distort, stylize, illustrated, retro };

    QString id;
    QString name;
    Group group = Group::none;
    std::function<cv::Mat(const cv::Mat&)> build;

    // Every effect in table order.
    static std::span<const CreativeEffect> all();
    // The row with that id; the identity row "none" for any other text.
    static const CreativeEffect& effect(const QString& id);
    // The groups in declaration order with their effects in table order; the
    // "none" effect is never listed and empty groups are left out.
    static const std::vector<std::pair<Group, std::vector<CreativeEffect>>>& grouped();

    // As `build`, with trailing colour stages left queued on the image.
    imaging::Image apply(const imaging::Image& image) const;

    friend bool operator==(const CreativeEffect& lhs, const CreativeEffect& rhs) { return lhs.id == rhs.id; }
};

// Every group in declaration order.
inline constexpr CreativeEffect::Group kAllEffectGroups[] = {
    CreativeEffect::Group::none,    CreativeEffect::Group::multiply,    CreativeEffect::Group::distort,
    CreativeEffect::Group::stylize, CreativeEffect::Group::illustrated, CreativeEffect::Group::retro,
};
// "None", "Multiply", "Distort", "Stylize", "Illustrated", "Retro".
QString toRaw(CreativeEffect::Group group);
std::optional<CreativeEffect::Group> effectGroupFromRaw(const QString& raw);

// A photographic style: a white-balance offset in kelvin and contrast and
// saturation factors, applied by one shared operation.
struct PhotographicStyle {
    QString id;
    QString name;
    double warmth = 0;
    double contrast = 1;
    double saturation = 1;

    // Every style in table order; the camera state steps through them in this order.
    static std::span<const PhotographicStyle> all();
    // The row with that id; the "standard" row for any other text.
    static const PhotographicStyle& style(const QString& id);

    // Warms (positive warmth) or cools the picture, then applies contrast and
    // saturation; "standard" returns the image unchanged. Colour stages only.
    imaging::Image apply(const imaging::Image& image) const;
    cv::Mat apply(const cv::Mat& image) const;

    friend bool operator==(const PhotographicStyle& lhs, const PhotographicStyle& rhs) { return lhs.id == rhs.id; }
};
