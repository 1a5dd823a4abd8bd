#pragma once

#include <opencv2/core/mat.hpp>

#include <QString>

#include <functional>
#include <span>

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

    friend bool operator==(const FilterPreset& lhs, const FilterPreset& rhs) { return lhs.id == rhs.id; }
};
