#include "camera/look_tables.h"

#include <array>

namespace {

cv::Mat identity(const cv::Mat& image) { return image; }

const std::array<FilterPreset, 11>& filterTable() {
    static const std::array<FilterPreset, 11> table{{
        {QStringLiteral("none"), QStringLiteral("Original"), identity},
        {QStringLiteral("vivid"), QStringLiteral("Vivid"), identity},
        {QStringLiteral("vividWarm"), QStringLiteral("Vivid Warm"), identity},
        {QStringLiteral("vividCool"), QStringLiteral("Vivid Cool"), identity},
        {QStringLiteral("dramatic"), QStringLiteral("Dramatic"), identity},
        {QStringLiteral("mono"), QStringLiteral("Mono"), identity},
        {QStringLiteral("silvertone"), QStringLiteral("Silvertone"), identity},
        {QStringLiteral("noir"), QStringLiteral("Noir"), identity},
        {QStringLiteral("instant"), QStringLiteral("Instant"), identity},
        {QStringLiteral("process"), QStringLiteral("Process"), identity},
        {QStringLiteral("transfer"), QStringLiteral("Transfer"), identity},
    }};
    return table;
}

}  // namespace

std::span<const FilterPreset> FilterPreset::all() { return filterTable(); }

const FilterPreset& FilterPreset::preset(const QString& id) {
    for (const FilterPreset& row : filterTable()) {
        if (row.id == id) return row;
    }
    return filterTable().front();
}
