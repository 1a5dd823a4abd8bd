/*
 * Holds three fixed tables, for filters, creative effects and photographic styles, and answers
 * lookups over them. Each table is a function-local static, built on first use and not changed
 * afterwards, so the spans and references handed out point into storage that lasts until the
 * program shuts down. Lookups by id go through one template that falls back to the first row,
 * which makes row order part of the behaviour: the neutral look has to stay first. The effect
 * table is also regrouped, once, into the sections that grouped() returns.
 */
#include "core/look_catalogue.h"

#include <array>

namespace {

using G = CreativeEffect::Group;

// A function rather than a namespace-scope object, so the strings exist even if another static
// initialiser asks for a preset first. The size in the type has to follow the row count: too many
// rows fail to compile, while too few leave default rows with empty ids at the end.
const std::array<FilterPreset, 11>& filterTable() {
    static const std::array<FilterPreset, 11> table{{
        {QStringLiteral("none"), QStringLiteral("Original")},
        {QStringLiteral("vivid"), QStringLiteral("Vivid")},
        {QStringLiteral("vividWarm"), QStringLiteral("Vivid Warm")},
        {QStringLiteral("vividCool"), QStringLiteral("Vivid Cool")},
        {QStringLiteral("dramatic"), QStringLiteral("Dramatic")},
        {QStringLiteral("mono"), QStringLiteral("Mono")},
        {QStringLiteral("silvertone"), QStringLiteral("Silvertone")},
        {QStringLiteral("noir"), QStringLiteral("Noir")},
        {QStringLiteral("instant"), QStringLiteral("Instant")},
        {QStringLiteral("process"), QStringLiteral("Process")},
        {QStringLiteral("transfer"), QStringLiteral("Transfer")},
    }};
    return table;
}

// The third value alone decides the section a row appears in, and row order decides its place
// there, so rows of one group need not be adjacent for grouped() to work.
const std::array<CreativeEffect, 24>& effectTable() {
    static const std::array<CreativeEffect, 24> table{{
        {QStringLiteral("none"), QStringLiteral("None"), G::none},
        {QStringLiteral("army"), QStringLiteral("Army"), G::multiply},
        {QStringLiteral("crowd"), QStringLiteral("Crowd"), G::multiply},
        {QStringLiteral("kaleidoscope"), QStringLiteral("Kaleidoscope"), G::multiply},
        {QStringLiteral("mirror"), QStringLiteral("Mirror"), G::multiply},
        {QStringLiteral("bulge"), QStringLiteral("Bulge"), G::distort},
        {QStringLiteral("pinch"), QStringLiteral("Pinch"), G::distort},
        {QStringLiteral("twirl"), QStringLiteral("Twirl"), G::distort},
        {QStringLiteral("fisheye"), QStringLiteral("Fisheye"), G::distort},
        {QStringLiteral("xray"), QStringLiteral("X-Ray"), G::stylize},
        {QStringLiteral("comic"), QStringLiteral("Comic"), G::stylize},
        {QStringLiteral("edges"), QStringLiteral("Edges"), G::stylize},
        {QStringLiteral("posterize"), QStringLiteral("Posterize"), G::stylize},
        {QStringLiteral("thermal"), QStringLiteral("Thermal"), G::stylize},
        {QStringLiteral("nightVision"), QStringLiteral("Night Vision"), G::stylize},
        {QStringLiteral("softInk"), QStringLiteral("Soft Ink"), G::illustrated},
        {QStringLiteral("cartoon"), QStringLiteral("Cartoon"), G::illustrated},
        {QStringLiteral("sketch"), QStringLiteral("Sketch"), G::illustrated},
        {QStringLiteral("watercolour"), QStringLiteral("Watercolour"), G::illustrated},
        {QStringLiteral("crt"), QStringLiteral("CRT"), G::retro},
        {QStringLiteral("halftone"), QStringLiteral("Halftone"), G::retro},
        {QStringLiteral("crystallize"), QStringLiteral("Crystal"), G::retro},
        {QStringLiteral("pixellate"), QStringLiteral("Pixels"), G::retro},
        {QStringLiteral("bloom"), QStringLiteral("Dream"), G::retro},
    }};
    return table;
}

// The numbers are warmth, contrast and saturation, in that order. "standard" is neutral with an
// offset of 0 and both factors at 1.0, which is why it can serve as the fallback.
const std::array<PhotographicStyle, 5>& styleTable() {
    static const std::array<PhotographicStyle, 5> table{{
        {QStringLiteral("standard"), QStringLiteral("Standard"), 0, 1.0, 1.0},
        {QStringLiteral("richContrast"), QStringLiteral("Rich Contrast"), -150, 1.16, 1.05},
        {QStringLiteral("vibrant"), QStringLiteral("Vibrant"), 0, 1.06, 1.28},
        {QStringLiteral("warm"), QStringLiteral("Warm"), 420, 1.02, 1.04},
        {QStringLiteral("cool"), QStringLiteral("Cool"), -420, 1.02, 0.98},
    }};
    return table;
}

// The row with that id, else the table's first row.
template <typename Row, std::size_t N>
const Row& rowOrFirst(const std::array<Row, N>& rows, const QString& id) {
    // The comparison is exact and case-sensitive: "vivid" finds its row, but "Vivid" is a display
    // name and ends at the fallback. With duplicate ids the earlier row would win.
    for (const Row& row : rows) {
        if (row.id == id) return row;
    }
    // Calling front() needs at least one row, so a table must not become empty.
    return rows.front();
}

}  // namespace

std::span<const FilterPreset> FilterPreset::all() { return filterTable(); }
const FilterPreset& FilterPreset::preset(const QString& id) { return rowOrFirst(filterTable(), id); }

std::span<const CreativeEffect> CreativeEffect::all() { return effectTable(); }
const CreativeEffect& CreativeEffect::effect(const QString& id) { return rowOrFirst(effectTable(), id); }

const std::vector<std::pair<CreativeEffect::Group, std::vector<CreativeEffect>>>& CreativeEffect::grouped() {
    // The lambda runs on the first call only; later calls return the same vector, whose rows are
    // copies of the table's rows.
    static const auto sections = [] {
        std::vector<std::pair<Group, std::vector<CreativeEffect>>> result;
        // Walking the groups outside and the rows inside gives sections in group order whatever
        // the order of the table. The result is five sections with 4, 4, 6, 4 and 5 effects, 23 of
        // the 24 rows.
        for (const Group group : kAllEffectGroups) {
            std::vector<CreativeEffect> effects;
            for (const CreativeEffect& row : effectTable()) {
                if (row.group == group && row.id != QLatin1String("none")) effects.push_back(row);
            }
            // Group::none ends up empty because its one row was skipped above, so it gets no
            // section.
            if (!effects.empty()) result.emplace_back(group, std::move(effects));
        }
        return result;
    }();
    return sections;
}

QString toRaw(CreativeEffect::Group group) {
    switch (group) {
    case CreativeEffect::Group::none: return QStringLiteral("None");
    case CreativeEffect::Group::multiply: return QStringLiteral("Multiply");
    case CreativeEffect::Group::distort: return QStringLiteral("Distort");
    case CreativeEffect::Group::stylize: return QStringLiteral("Stylize");
    case CreativeEffect::Group::illustrated: return QStringLiteral("Illustrated");
    case CreativeEffect::Group::retro: return QStringLiteral("Retro");
    }
    // Reached only by a value outside the enumerators. Leaving default out of the switch lets
    // compilers warn when a new group has no text.
    return {};
}

std::optional<CreativeEffect::Group> effectGroupFromRaw(const QString& raw) {
    // Searching through toRaw keeps both directions in step without a second table. Case matters:
    // "None" gives Group::none, while the effect id "none" gives nothing.
    for (const CreativeEffect::Group group : kAllEffectGroups) {
        if (toRaw(group) == raw) return group;
    }
    return std::nullopt;
}

std::span<const PhotographicStyle> PhotographicStyle::all() { return styleTable(); }
const PhotographicStyle& PhotographicStyle::style(const QString& id) { return rowOrFirst(styleTable(), id); }
