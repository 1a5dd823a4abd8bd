#include "imaging/distortion_filters.h"

#include "imaging/parallel_rows.h"
#include "imaging/scratch_pool.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

namespace Imaging {
namespace {

// Fixed-point source positions for cv::remap over `area` of an image: what a
// distortion computes per pixel depends only on the image's size and the
// distortion's settings, so it is worked out once and kept.
struct RemapMaps {
    cv::Rect area;
    cv::Mat positions;  // CV_16SC2: whole source pixels
    cv::Mat fractions;  // CV_16UC1: the interpolation weights' index

    std::size_t bytes() const { return positions.total() * positions.elemSize() + fractions.total() * fractions.elemSize(); }
};

// Which distortion, of which image size, with which settings.
struct MapKey {
    int kind = 0;
    cv::Size size;
    std::array<float, 5> settings{};
    bool operator==(const MapKey&) const = default;
};

// The maps of the last few distortions, shared by every thread: a live preview
// and a recording of the same look use the same maps. Old ones go when the
// kept maps pass a memory budget (about four 4K maps).
class MapCache {
public:
    template <typename Make>
    std::shared_ptr<const RemapMaps> find(const MapKey& key, Make make) {
        {
            const std::lock_guard lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->first == key) {
                    // Most recently used first.
                    std::rotate(entries_.begin(), it, std::next(it));
                    return entries_.front().second;
                }
            }
        }
        std::shared_ptr<const RemapMaps> maps = make();
        const std::lock_guard lock(mutex_);
        entries_.insert(entries_.begin(), {key, maps});
        std::size_t total = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            total += entries_[i].second->bytes();
            if (i > 0 && total > kBudget) {
                entries_.resize(i);
                break;
            }
        }
        return maps;
    }

private:
    static constexpr std::size_t kBudget = std::size_t{256} << 20;
    std::mutex mutex_;
    std::vector<std::pair<MapKey, std::shared_ptr<const RemapMaps>>> entries_;
};

MapCache& mapCache() {
    static MapCache cache;
    return cache;
}

// Maps for every pixel in `area` of an image of `size` from f(dx, dy) → (sx, sy),
// where dx, dy are measured from `center`.
template <typename Mapping>
std::shared_ptr<const RemapMaps> makeMaps(cv::Size size, cv::Rect area, cv::Point2f center, Mapping f) {
    auto maps = std::make_shared<RemapMaps>();
    maps->area = area & cv::Rect(0, 0, size.width, size.height);
    if (maps->area.empty()) return maps;
    cv::Mat mapX(maps->area.size(), CV_32FC1), mapY(maps->area.size(), CV_32FC1);
    const cv::Rect within = maps->area;
    Imaging::parallelRows(cv::Range(0, within.height), [&](const cv::Range& rows) {
        for (int row = rows.start; row < rows.end; ++row) {
            float* mx = mapX.ptr<float>(row);
            float* my = mapY.ptr<float>(row);
            const float dy = within.y + row + 0.5f - center.y;
            for (int col = 0; col < within.width; ++col) {
                const float dx = within.x + col + 0.5f - center.x;
                const cv::Point2f source = f(dx, dy);
                mx[col] = center.x + source.x - 0.5f;
                my[col] = center.y + source.y - 0.5f;
            }
        }
    }, std::max(1.0, within.height / 32.0));
    cv::convertMaps(mapX, mapY, maps->positions, maps->fractions, CV_16SC2);
    return maps;
}

// The image with `maps.area` resampled through the maps and the rest as it was.
cv::Mat remapped(const cv::Mat& src, const RemapMaps& maps, int border, const cv::Scalar& borderValue = {}) {
    cv::Mat out = scratch(src.size(), CV_8UC4);
    if (maps.area != cv::Rect(0, 0, src.cols, src.rows)) src.copyTo(out);
    if (maps.area.empty()) return out;
    cv::Mat target = out(maps.area);
    cv::remap(src, target, maps.positions, maps.fractions, cv::INTER_LINEAR, border, borderValue);
    return out;
}

template <typename Mapping>
cv::Mat remapArea(const cv::Mat& src, const MapKey& key, cv::Rect area, cv::Point2f center, int border, Mapping f) {
    const auto maps = mapCache().find(key, [&] { return makeMaps(src.size(), area, center, f); });
    return remapped(src, *maps, border);
}

enum Kind { kBump = 1, kPinch, kTwirl, kHole, kKaleidoscope };

MapKey keyOf(Kind kind, cv::Size size, cv::Point2f center, float a, float b = 0, float c = 0) {
    return {kind, size, {center.x, center.y, a, b, c}};
}

cv::Rect discBounds(cv::Point2f center, float radius) {
    const int left = static_cast<int>(std::floor(center.x - radius)), top = static_cast<int>(std::floor(center.y - radius));
    const int size = static_cast<int>(std::ceil(2 * radius)) + 2;
    return {left, top, size, size};
}

}  // namespace

Image bumpDistortion(const Image& image, cv::Point2f center, float radius, float scale) {
    if (image.empty() || radius <= 0) return image;
    const cv::Mat src = image.render();
    return Image(remapArea(src, keyOf(kBump, src.size(), center, radius, scale), discBounds(center, radius), center, cv::BORDER_REPLICATE,
                           [radius, scale](float dx, float dy) {
                               const float distance = std::sqrt(dx * dx + dy * dy);
                               if (distance >= radius) return cv::Point2f(dx, dy);
                               float factor = 1.f - (radius - distance) / radius * scale;
                               factor *= factor;
                               return cv::Point2f(dx * factor, dy * factor);
                           }));
}

Image pinchDistortion(const Image& image, cv::Point2f center, float radius, float scale) {
    if (image.empty() || radius <= 0) return image;
    const float strength = std::clamp(scale, 0.f, 2.f) * 0.5f;
    const cv::Mat src = image.render();
    return Image(remapArea(src, keyOf(kPinch, src.size(), center, radius, strength), discBounds(center, radius), center, cv::BORDER_REPLICATE,
                           [radius, strength](float dx, float dy) {
                               const float distance = std::sqrt(dx * dx + dy * dy);
                               if (distance >= radius || distance <= 0) return cv::Point2f(dx, dy);
                               // Source radius R·(r/R)^(1−s): the middle is squeezed, the rim stays put.
                               const float factor = std::pow(distance / radius, -strength);
                               return cv::Point2f(dx * factor, dy * factor);
                           }));
}

Image twirlDistortion(const Image& image, cv::Point2f center, float radius, float angle) {
    if (image.empty() || radius <= 0) return image;
    const cv::Mat src = image.render();
    return Image(remapArea(src, keyOf(kTwirl, src.size(), center, radius, angle), discBounds(center, radius), center, cv::BORDER_REPLICATE,
                           [radius, angle](float dx, float dy) {
                               const float distance = std::sqrt(dx * dx + dy * dy);
                               if (distance >= radius) return cv::Point2f(dx, dy);
                               const float falloff = (radius - distance) / radius;
                               // Counter-clockwise as seen: y grows downwards here.
                               const float theta = -angle * falloff * falloff;
                               const float c = std::cos(theta), s = std::sin(theta);
                               return cv::Point2f(c * dx - s * dy, s * dx + c * dy);
                           }));
}

Image holeDistortion(const Image& image, cv::Point2f center, float radius) {
    if (image.empty() || radius <= 0) return image;
    const cv::Mat src = image.render();
    const auto maps = mapCache().find(keyOf(kHole, src.size(), center, radius), [&] {
        // Sources inside the hole are pointed far outside the image, where the
        // constant border paints them black.
        constexpr float kOutside = -1e6f;
        return makeMaps(src.size(), cv::Rect(0, 0, src.cols, src.rows), center, [radius](float dx, float dy) {
            const float squared = dx * dx + dy * dy;
            if (squared <= radius * radius) return cv::Point2f(kOutside, kOutside);
            const float factor = std::sqrt((squared - radius * radius) / squared);
            return cv::Point2f(dx * factor, dy * factor);
        });
    });
    const cv::Mat out = remapped(src, *maps, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 255));
    return Image(out);
}

namespace {

// atan2 to within about 1e-5 radians, in [0, 2π).
float angleOf(float y, float x) {
    const float ax = std::abs(x), ay = std::abs(y);
    const float big = std::max(ax, ay);
    if (big == 0.f) return 0.f;
    const float a = std::min(ax, ay) / big, s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    if (ay > ax) r = std::numbers::pi_v<float> / 2 - r;
    if (x < 0) r = std::numbers::pi_v<float> - r;
    if (y < 0) r = 2 * std::numbers::pi_v<float> - r;
    return r;
}

}  // namespace

Image kaleidoscope(const Image& image, cv::Point2f center, int count, float angle) {
    if (image.empty() || count < 1) return image;
    const cv::Mat src = image.render();
    const float wedge = 2.f * std::numbers::pi_v<float> / static_cast<float>(count);
    // Every sector maps onto the first wedge: even sectors by a rotation, odd
    // ones by a reflection, so neighbouring sectors meet seamlessly. The
    // matrices work on (x, up) offsets, turned by `angle` on both sides.
    struct Sector {
        float a, b, c, d;
    };
    std::vector<Sector> sectors(static_cast<std::size_t>(count) + 1);
    for (int k = 0; k <= count; ++k) {
        const float phi = k % 2 == 0 ? -k * wedge : (k + 1) * wedge;
        // Rotation by phi, or reflection across the axis at phi / 2; both about `angle`.
        const float c = std::cos(phi), s = std::sin(phi);
        const float ca = std::cos(angle), sa = std::sin(angle);
        const cv::Matx22f turn(ca, -sa, sa, ca), back(ca, sa, -sa, ca);
        const cv::Matx22f core = k % 2 == 0 ? cv::Matx22f(c, -s, s, c) : cv::Matx22f(c, s, s, -c);
        const cv::Matx22f m = turn * core * back;
        sectors[k] = {m(0, 0), m(0, 1), m(1, 0), m(1, 1)};
    }
    return Image(remapArea(src, keyOf(kKaleidoscope, src.size(), center, static_cast<float>(count), angle),
                           cv::Rect(0, 0, src.cols, src.rows), center, cv::BORDER_REFLECT_101,
                           [&sectors, wedge, angle, count](float dx, float dy) {
                               // Counter-clockwise as seen: y grows downwards here.
                               const float up = -dy;
                               float theta = angleOf(up, dx) - angle;
                               if (theta < 0) theta += 2.f * std::numbers::pi_v<float>;
                               const int k = std::min(static_cast<int>(theta / wedge), count);
                               const Sector& m = sectors[k];
                               return cv::Point2f(m.a * dx + m.b * up, -(m.c * dx + m.d * up));
                           }));
}

Image affineTile(const Image& image, double scale) {
    if (image.empty() || scale <= 0) return image;
    const cv::Mat src = image.render();
    const cv::Size tileSize(std::max(1, static_cast<int>(std::lround(src.cols * scale))),
                            std::max(1, static_cast<int>(std::lround(src.rows * scale))));
    cv::Mat tile;
    cv::resize(src, tile, tileSize, 0, 0, cv::INTER_AREA);
    cv::Mat out = scratch(src.size(), CV_8UC4);
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            // The tiling starts at the bottom-left corner.
            const int fromBottom = src.rows - 1 - y;
            const uchar* tileRow = tile.ptr<uchar>(tile.rows - 1 - fromBottom % tile.rows);
            uchar* dst = out.ptr<uchar>(y);
            for (int x = 0; x < src.cols; x += tile.cols) {
                const int span = std::min(tile.cols, src.cols - x);
                std::copy_n(tileRow, span * 4, dst + 4 * x);
            }
        }
    }, std::max(1.0, src.rows / 32.0));
    return Image(out);
}

}  // namespace Imaging
