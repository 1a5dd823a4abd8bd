#pragma once

#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

// The camera's looks as data: ids, display names and groups, in the order the
// pickers offer them and the camera state steps through them. The pixels of
// each look live with the render pipeline (looks/look_recipes.h); this table
// is what models, profiles and stored settings need without pulling in images.

// A filter look. Two presets are the same preset when their ids are equal.
struct FilterPreset {
    QString id;
    QString name;

    // Every filter in table order.
    static std::span<const FilterPreset> all();
    // The row with that id; the identity row "none" for any other text.
    static const FilterPreset& preset(const QString& id);

    friend bool operator==(const FilterPreset& lhs, const FilterPreset& rhs) { return lhs.id == rhs.id; }
};

// A creative effect of the camera's effect picker, shown in sections by group.
struct CreativeEffect {
    enum class Group { none, multiply, distort, stylize, illustrated, retro };

    QString id;
    QString name;
    Group group = Group::none;

    // Every effect in table order.
    static std::span<const CreativeEffect> all();
    // The row with that id; the identity row "none" for any other text.
    static const CreativeEffect& effect(const QString& id);
    // The groups in declaration order with their effects in table order; the
    // "none" effect is never listed and empty groups are left out.
    static const std::vector<std::pair<Group, std::vector<CreativeEffect>>>& grouped();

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

    friend bool operator==(const PhotographicStyle& lhs, const PhotographicStyle& rhs) { return lhs.id == rhs.id; }
};
