#include "imaging/stylize_filters.h"

#include "imaging/blur_filters.h"
#include "imaging/color_filters.h"
#include "imaging/parallel_rows.h"
#include "imaging/scratch_pool.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace Imaging {
namespace {

double rowGrain(int rows) { return std::max(1.0, rows / 32.0); }

// floor() for values well inside the int range; std::floor is a library call
// on the baseline instruction set and dominates the per-pixel loops.
inline int floorToInt(float value) {
    const int truncated = static_cast<int>(value);
    return truncated - (value < static_cast<float>(truncated) ? 1 : 0);
}

// A fixed pseudo-random value in [0, 1) for a grid cell, so seeds stay put
// from frame to frame.
float cellJitter(int i, int j, unsigned salt) {
    unsigned h = static_cast<unsigned>(i) * 73856093u ^ static_cast<unsigned>(j) * 19349663u ^ salt * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65536.f;
}

}  // namespace

namespace {

// dst = saturate(gain · sqrt(gx² + gy²)) over `count` values.
void gradientMagnitude(const short* gx, const short* gy, uchar* dst, int count, float gain) {
    const cv::v_float32x4 scale = cv::v_setall_f32(gain);
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        cv::v_uint16x8 halves[2];
        for (int half = 0; half < 2; ++half) {
            cv::v_int32x4 ax0, ax1, ay0, ay1;
            cv::v_expand(cv::v_load(gx + x + 8 * half), ax0, ax1);
            cv::v_expand(cv::v_load(gy + x + 8 * half), ay0, ay1);
            const cv::v_float32x4 m0 = cv::v_sqrt(cv::v_cvt_f32(ax0 * ax0 + ay0 * ay0)) * scale;
            const cv::v_float32x4 m1 = cv::v_sqrt(cv::v_cvt_f32(ax1 * ax1 + ay1 * ay1)) * scale;
            halves[half] = cv::v_pack_u(cv::v_round(m0), cv::v_round(m1));
        }
        cv::v_store(dst + x, cv::v_pack(halves[0], halves[1]));
    }
    for (; x < count; ++x) {
        const float magnitude = std::sqrt(static_cast<float>(gx[x] * gx[x] + gy[x] * gy[x]));
        dst[x] = cv::saturate_cast<uchar>(gain * magnitude);
    }
}

// Sobel gradients of every channel of an 8-bit image, combined into magnitudes.
cv::Mat sobelMagnitude(const cv::Mat& src, float intensity) {
    cv::Mat out = scratch(src.size(), CV_8UC(src.channels()));
    // A unit step gives a Sobel response of 4.
    const float gain = intensity / 4.f;
    const int count = src.cols * src.channels();
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        // Each stripe filters its own rows plus one on either side.
        const int top = std::max(rows.start - 1, 0), bottom = std::min(rows.end + 1, src.rows);
        const cv::Mat band = src.rowRange(top, bottom);
        const int padTop = rows.start == 0 ? 1 : 0, padBottom = rows.end == src.rows ? 1 : 0;
        const cv::Size paddedSize(band.cols + 2, band.rows + padTop + padBottom);
        cv::Mat padded = scratch(paddedSize, src.type());
        cv::Mat dx = scratch(paddedSize, CV_16SC(src.channels())), dy = scratch(paddedSize, CV_16SC(src.channels()));
        cv::copyMakeBorder(band, padded, padTop, padBottom, 1, 1, cv::BORDER_REPLICATE);
        cv::Sobel(padded, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel(padded, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        for (int y = rows.start; y < rows.end; ++y) {
            const int row = y - rows.start + 1;
            gradientMagnitude(dx.ptr<short>(row) + src.channels(), dy.ptr<short>(row) + src.channels(), out.ptr<uchar>(y), count, gain);
        }
    }, rowGrain(src.rows));
    return out;
}

}  // namespace

Image edges(const Image& image, float intensity) {
    if (image.empty()) return image;
    const cv::Mat src = image.render();
    cv::Mat out = sobelMagnitude(src, intensity);
    // Alpha is the input's.
    const int fromTo[] = {3, 3};
    cv::mixChannels(&src, 1, &out, 1, fromTo, 1);
    return Image(out);
}

cv::Mat lumaPlane(const Image& image) {
    if (image.empty()) return {};
    const cv::Mat src = image.render();
    cv::Mat plane = scratch(src.size(), CV_8UC1);
    // Rec. 709 weights in 16-bit fixed point; they sum to 65536.
    constexpr int kRed = 13933, kGreen = 46871, kBlue = 4732;
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = src.ptr<uchar>(y);
            uchar* out = plane.ptr<uchar>(y);
            for (int x = 0; x < src.cols; ++x) {
                out[x] = static_cast<uchar>((in[4 * x] * kBlue + in[4 * x + 1] * kGreen + in[4 * x + 2] * kRed + 32768) >> 16);
            }
        }
    }, rowGrain(src.rows));
    return plane;
}

cv::Mat edgesOfPlane(const cv::Mat& plane, float intensity) {
    if (plane.empty() || plane.type() != CV_8UC1) return plane;
    return sobelMagnitude(plane, intensity);
}

Image imageFromPlane(const cv::Mat& plane, const std::function<Image(const Image&)>& looks) {
    if (plane.empty() || plane.type() != CV_8UC1) return {};
    cv::Mat ramp(1, 256, CV_8UC4);
    for (int v = 0; v < 256; ++v) ramp.at<cv::Vec4b>(0, v) = cv::Vec4b(v, v, v, 255);
    const cv::Mat table = looks(Image(ramp)).render();
    if (table.size() != ramp.size() || table.type() != CV_8UC4) return imageFromPlane(plane);
    // One lookup per pixel: each grey straight to its whole BGRA pixel.
    const auto* pixelOf = table.ptr<std::uint32_t>(0);
    cv::Mat bgra = scratch(plane.size(), CV_8UC4);
    Imaging::parallelRows(cv::Range(0, plane.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* grey = plane.ptr<uchar>(y);
            auto* out = bgra.ptr<std::uint32_t>(y);
            for (int x = 0; x < plane.cols; ++x) out[x] = pixelOf[grey[x]];
        }
    }, rowGrain(plane.rows));
    return Image(bgra);
}

cv::Mat mapPlane(const cv::Mat& plane, const std::function<Image(const Image&)>& looks) {
    if (plane.empty() || plane.type() != CV_8UC1) return plane;
    cv::Mat ramp(1, 256, CV_8UC4);
    for (int v = 0; v < 256; ++v) ramp.at<cv::Vec4b>(0, v) = cv::Vec4b(v, v, v, 255);
    const cv::Mat table = looks(Image(ramp)).render();
    if (table.size() != ramp.size() || table.type() != CV_8UC4) return plane;
    cv::Mat greys(1, 256, CV_8UC1);
    for (int v = 0; v < 256; ++v) greys.at<uchar>(0, v) = table.at<cv::Vec4b>(0, v)[1];
    cv::Mat out = scratch(plane.size(), CV_8UC1);
    cv::LUT(plane, greys, out);
    return out;
}

Image imageFromPlane(const cv::Mat& plane) {
    if (plane.empty() || plane.type() != CV_8UC1) return {};
    cv::Mat bgra = scratch(plane.size(), CV_8UC4);
    cv::cvtColor(plane, bgra, cv::COLOR_GRAY2BGRA);
    return Image(bgra);
}

// The clones' resolver runs while the loader relocates the program. Under
// ThreadSanitizer it is instrumented and calls the runtime before the runtime's
// address is filled in, so every program that links this file would crash on
// load: the sanitized build keeps the default version alone.
#if defined(__SANITIZE_THREAD__)
#define ORLUNE_VECTOR_CLONES
#else
#define ORLUNE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace {

using Shorts = short __attribute__((vector_size(32)));
using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Sixteen bytes as sixteen shorts. (Vectors go by reference: by value, their
// calling convention would differ with and without AVX.)
__attribute__((always_inline)) inline void widen(const uchar* bytes, Shorts& shorts) {
    Bytes16 loaded;
    std::memcpy(&loaded, bytes, sizeof loaded);
    shorts = __builtin_convertvector(loaded, Shorts);
}

constexpr int kInkThreshold = 150;  // |gx| + |gy| of a clear outline

// Darkens one pixel by the ink its outline strength calls for.
inline void inkPixel(uchar* pixel, int strength) {
    // Ink ramps in over a short range so outlines are not jagged.
    const auto keep = static_cast<unsigned>(255 - std::min((strength - kInkThreshold) * 4, 255));
    for (int c = 0; c < 3; ++c) {
        // value × keep / 255 without a division: exact for products below 65535.
        const unsigned product = pixel[c] * keep;
        pixel[c] = static_cast<uchar>((product + 1 + (product >> 8)) >> 8);
    }
}

// One row of outlines inked into `dst`: Sobel's 3 × 3 gradients of the grey
// rows above, at and below it, each padded with a copy of its first and last
// pixel, sixteen pixels at a time. Most pixels are no outline: a group of
// sixteen without one is passed over whole.
ORLUNE_VECTOR_CLONES
void inkRow(const uchar* up, const uchar* mid, const uchar* down, uchar* dst, int cols) {
    int x = 0;
    for (; x + 16 <= cols; x += 16) {
        Shorts a0, a1, a2, m0, m2, d0, d1, d2;
        widen(up + x, a0), widen(up + x + 1, a1), widen(up + x + 2, a2);
        widen(mid + x, m0), widen(mid + x + 2, m2);
        widen(down + x, d0), widen(down + x + 1, d1), widen(down + x + 2, d2);
        const Shorts gx = (a2 - a0) + 2 * (m2 - m0) + (d2 - d0);
        const Shorts gy = (d0 + 2 * d1 + d2) - (a0 + 2 * a1 + a2);
        const Shorts strength = (gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy);
        const Shorts inked = strength > kInkThreshold;
        std::uint64_t any[4];
        std::memcpy(any, &inked, sizeof any);
        if ((any[0] | any[1] | any[2] | any[3]) == 0) continue;
        for (int lane = 0; lane < 16; ++lane) {
            if (strength[lane] > kInkThreshold) inkPixel(dst + 4 * (x + lane), strength[lane]);
        }
    }
    for (; x < cols; ++x) {
        const int gx = (up[x + 2] - up[x]) + 2 * (mid[x + 2] - mid[x]) + (down[x + 2] - down[x]);
        const int gy = (down[x] + 2 * down[x + 1] + down[x + 2]) - (up[x] + 2 * up[x + 1] + up[x + 2]);
        const int strength = std::abs(gx) + std::abs(gy);
        if (strength > kInkThreshold) inkPixel(dst + 4 * x, strength);
    }
}

}  // namespace

Image comicEffect(const Image& image) {
    if (image.empty()) return image;
    const cv::Mat src = image.render();
    cv::Mat smooth = scratch(src.size(), CV_8UC4);
    cv::medianBlur(src, smooth, 3);
    // The posterized colours are rendered straight into the result, which the
    // outlines then darken in place.
    cv::Mat out = colorPosterize(colorControls(Image(smooth), 1.35f, 0.02f, 1.15f), 6).render();

    Imaging::parallelRows(cv::Range(0, out.rows), [&](const cv::Range& rows) {
        // The band's grey rows and one on either side (the picture's own
        // edge rows repeated outwards), each with a column on either side,
        // go into the thread's kept buffer: the outlines read them while
        // they are still in the cache, and fresh memory would cost a page
        // fault for every 4 KiB with every frame.
        const int first = std::max(rows.start - 1, 0), last = std::min(rows.end + 1, out.rows);
        cv::Mat gray = scratch(cv::Size(out.cols + 2, last - first), CV_8UC1);
        cv::Mat inner = gray.colRange(1, out.cols + 1);
        cv::cvtColor(smooth.rowRange(first, last), inner, cv::COLOR_BGRA2GRAY);
        for (int r = 0; r < gray.rows; ++r) {
            uchar* row = gray.ptr<uchar>(r);
            row[0] = row[1];
            row[out.cols + 1] = row[out.cols];
        }
        const auto greyRow = [&](int y) { return gray.ptr<uchar>(std::clamp(y, 0, out.rows - 1) - first); };
        for (int y = rows.start; y < rows.end; ++y) inkRow(greyRow(y - 1), greyRow(y), greyRow(y + 1), out.ptr<uchar>(y), out.cols);
    }, rowGrain(out.rows));
    return Image(out);
}

namespace {

// Which pixels each crystal covers depends only on the picture's size and the
// crystals' size and centre, not on the pixels: it is worked out once and kept
// as runs along every row, and each frame only reads the crystals' colours.
struct CrystalCells {
    cv::Size size;
    float radius = 0;
    cv::Point2f center;
    // Per crystal: where its colour is read.
    std::vector<cv::Point> seeds;
    // Per row: runs of one crystal, as (end column, crystal), rows one after another.
    std::vector<std::pair<int, int>> runs;
    std::vector<std::size_t> rowStarts;  // rows + 1 offsets into runs
};

std::shared_ptr<const CrystalCells> makeCrystalCells(cv::Size size, float radius, cv::Point2f center) {
    auto cells = std::make_shared<CrystalCells>();
    cells->size = size;
    cells->radius = radius;
    cells->center = center;
    // Seeds: one per grid cell, jittered within it; the grid covers the image plus a ring.
    const int firstI = static_cast<int>(std::floor(-center.x / radius)) - 1;
    const int firstJ = static_cast<int>(std::floor(-center.y / radius)) - 1;
    const int columns = static_cast<int>(std::ceil(size.width / radius)) + 3;
    const int gridRows = static_cast<int>(std::ceil(size.height / radius)) + 3;
    std::vector<cv::Point2f> seeds(static_cast<std::size_t>(columns) * gridRows);
    cells->seeds.resize(seeds.size());
    for (int j = 0; j < gridRows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const int ci = firstI + i, cj = firstJ + j;
            const cv::Point2f seed(center.x + (ci + cellJitter(ci, cj, 1)) * radius, center.y + (cj + cellJitter(ci, cj, 2)) * radius);
            seeds[j * columns + i] = seed;
            cells->seeds[j * columns + i] = {std::clamp(static_cast<int>(seed.x), 0, size.width - 1),
                                             std::clamp(static_cast<int>(seed.y), 0, size.height - 1)};
        }
    }
    std::vector<std::vector<std::pair<int, int>>> rowRuns(static_cast<std::size_t>(size.height));
    Imaging::parallelRows(cv::Range(0, size.height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const float py = y + 0.5f;
            const int j = floorToInt((py - center.y) / radius) - firstJ;
            auto& runs = rowRuns[static_cast<std::size_t>(y)];
            for (int x = 0; x < size.width; ++x) {
                const float px = x + 0.5f;
                const int i = floorToInt((px - center.x) / radius) - firstI;
                float best = std::numeric_limits<float>::max();
                int nearest = 0;
                for (int nj = std::max(j - 1, 0); nj <= std::min(j + 1, gridRows - 1); ++nj) {
                    for (int ni = std::max(i - 1, 0); ni <= std::min(i + 1, columns - 1); ++ni) {
                        const int index = nj * columns + ni;
                        const float ddx = seeds[static_cast<std::size_t>(index)].x - px, ddy = seeds[static_cast<std::size_t>(index)].y - py;
                        const float d = ddx * ddx + ddy * ddy;
                        if (d < best) {
                            best = d;
                            nearest = index;
                        }
                    }
                }
                if (!runs.empty() && runs.back().second == nearest) {
                    runs.back().first = x + 1;
                } else {
                    runs.emplace_back(x + 1, nearest);
                }
            }
        }
    }, rowGrain(size.height));
    cells->rowStarts.reserve(rowRuns.size() + 1);
    cells->rowStarts.push_back(0);
    for (const auto& runs : rowRuns) {
        cells->runs.insert(cells->runs.end(), runs.begin(), runs.end());
        cells->rowStarts.push_back(cells->runs.size());
    }
    return cells;
}

// The cells of the last few sizes and settings, shared by every thread.
std::shared_ptr<const CrystalCells> crystalCells(cv::Size size, float radius, cv::Point2f center) {
    static std::mutex mutex;
    static std::vector<std::shared_ptr<const CrystalCells>> kept;
    const auto matches = [&](const std::shared_ptr<const CrystalCells>& cells) {
        return cells->size == size && cells->radius == radius && cells->center == center;
    };
    {
        const std::lock_guard lock(mutex);
        if (const auto it = std::find_if(kept.begin(), kept.end(), matches); it != kept.end()) {
            std::rotate(kept.begin(), it, std::next(it));
            return kept.front();
        }
    }
    auto cells = makeCrystalCells(size, radius, center);
    const std::lock_guard lock(mutex);
    constexpr std::size_t kKept = 4;
    kept.insert(kept.begin(), cells);
    if (kept.size() > kKept) kept.resize(kKept);
    return cells;
}

}  // namespace

Image crystallize(const Image& image, float radius, cv::Point2f center) {
    if (image.empty() || radius < 1.f) return image;
    const cv::Mat src = image.render();
    const auto cells = crystalCells(src.size(), radius, center);
    std::vector<std::uint32_t> colours(cells->seeds.size());
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = src.at<std::uint32_t>(cells->seeds[i].y, cells->seeds[i].x);
    cv::Mat out = scratch(src.size(), CV_8UC4);
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            auto* dst = out.ptr<std::uint32_t>(y);
            int x = 0;
            for (std::size_t r = cells->rowStarts[static_cast<std::size_t>(y)]; r < cells->rowStarts[static_cast<std::size_t>(y) + 1]; ++r) {
                const auto [end, crystal] = cells->runs[r];
                std::fill(dst + x, dst + end, colours[static_cast<std::size_t>(crystal)]);
                x = end;
            }
        }
    }, rowGrain(src.rows));
    return Image(out);
}

Image pixellate(const Image& image, float scale, cv::Point2f center) {
    if (image.empty() || scale < 1.f) return image;
    const cv::Mat src = image.render();
    const auto sampleOf = [scale](int position, float origin, int limit) {
        const float block = std::floor((position + 0.5f - origin) / scale);
        const int middle = static_cast<int>(std::floor(origin + (block + 0.5f) * scale));
        return std::clamp(middle, 0, limit - 1);
    };
    std::vector<int> sourceColumn(src.cols);
    for (int x = 0; x < src.cols; ++x) sourceColumn[x] = sampleOf(x, center.x, src.cols);
    cv::Mat out = scratch(src.size(), CV_8UC4);
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* in = src.ptr<cv::Vec4b>(sampleOf(y, center.y, src.rows));
            auto* dst = out.ptr<cv::Vec4b>(y);
            for (int x = 0; x < src.cols; ++x) dst[x] = in[sourceColumn[x]];
        }
    }, rowGrain(src.rows));
    return Image(out);
}

namespace {

// One ink's screen along one row: screen coordinates at the row's first pixel
// and their step per pixel, and the dots of the screen's cells.
struct InkRow {
    float u0 = 0, v0 = 0, stepU = 0, stepV = 0;
    int firstU = 0, firstV = 0, columns = 0;
    // Per cell: the dot's squared radius and sharpness ÷ (2 · radius).
    const cv::Vec2f* dots = nullptr;
    int cells = 0;
};

using Floats = float __attribute__((vector_size(32)));
using Ints = int __attribute__((vector_size(32)));
using Doubles = double __attribute__((vector_size(32)));
static_assert(sizeof(cv::Vec2f) == sizeof(double));

// Coverage of one ink at eight pixels (column numbers xs).
// (Vectors go by reference: by value, their calling convention would differ with and without AVX.)
__attribute__((always_inline)) inline void coverageAt(const InkRow& ink, const Floats& xs, Floats& coverage) {
    const Floats u = ink.u0 + ink.stepU * xs, v = ink.v0 + ink.stepV * xs;
    // floor: truncation, one less where that went up.
    const Ints tu = __builtin_convertvector(u, Ints), tv = __builtin_convertvector(v, Ints);
    const Ints iu = tu + (u < __builtin_convertvector(tu, Floats)), iv = tv + (v < __builtin_convertvector(tv, Floats));
    const Floats fu = u - __builtin_convertvector(iu, Floats) - 0.5f, fv = v - __builtin_convertvector(iv, Floats) - 0.5f;
    const Ints cell = (iv - ink.firstV) * ink.columns + (iu - ink.firstU);
    // The eight cells' dots, each read whole (both its floats in one load)
    // and put together in registers, then parted into radii and slopes.
    double dot[8];
    for (int lane = 0; lane < 8; ++lane) std::memcpy(&dot[lane], ink.dots + std::clamp(cell[lane], 0, ink.cells - 1), sizeof(double));
    const Doubles first = {dot[0], dot[1], dot[2], dot[3]}, second = {dot[4], dot[5], dot[6], dot[7]};
    Floats a, b;
    std::memcpy(&a, &first, sizeof a);
    std::memcpy(&b, &second, sizeof b);
    const Floats squared = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    const Floats slope = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    // (r² − d²) ÷ 2r is r − d at the rim, without a square root.
    const Floats rim = (squared - (fu * fu + fv * fv)) * slope + 0.5f;
    const Floats zero = {}, one = zero + 1.f;
    const Floats low = rim < zero ? zero : rim;
    coverage = low > one ? one : low;
}


// One row of the screened picture, eight pixels at a time; AVX2 where the
// processor has it, two 128-bit halves elsewhere.
ORLUNE_VECTOR_CLONES
void halftoneRow(const std::array<InkRow, 4>& inks, const std::uint32_t* in, std::uint32_t* out, int width) {
    const Floats lanes = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int x = 0; x < width; x += 8) {
        // The last few pixels of a row repeat the row's last pixel in the spare lanes.
        Floats xs = static_cast<float>(x) + lanes;
        const Floats last = Floats{} + static_cast<float>(width - 1);
        xs = xs > last ? last : xs;
        Floats coverage[4];
        for (int ink = 0; ink < 4; ++ink) coverageAt(inks[ink], xs, coverage[ink]);
        const Floats paper = (1.f - coverage[3]) * 255.f;
        // Every value is within 0 … 255: rounded, and B, G, R put into one word each.
        const Ints red = __builtin_convertvector((1.f - coverage[0]) * paper + 0.5f, Ints);
        const Ints green = __builtin_convertvector((1.f - coverage[1]) * paper + 0.5f, Ints);
        const Ints blue = __builtin_convertvector((1.f - coverage[2]) * paper + 0.5f, Ints);
        const Ints colour = blue | (green << 8) | (red << 16);
        const int count = std::min(8, width - x);
        for (int lane = 0; lane < count; ++lane) {
            out[x + lane] = static_cast<std::uint32_t>(colour[lane]) | (in[x + lane] & 0xFF000000u);
        }
    }
}

}  // namespace

Image cmykHalftone(const Image& image, const Halftone& halftone) {
    if (image.empty() || halftone.width < 1.f) return image;
    const cv::Mat src = image.render();
    // Inks are read from a reduced copy, each of its pixels the mean of a block
    // of about a third of a cell, so a dot reflects its cell, not one pixel.
    const int reduction = std::max(1, static_cast<int>(halftone.width / 2));
    const cv::Size reduced((src.cols + reduction - 1) / reduction, (src.rows + reduction - 1) / reduction);
    cv::Mat smooth = scratch(reduced, CV_8UC4);
    cv::resize(src, smooth, reduced, 0, 0, cv::INTER_AREA);

    constexpr float kDegrees = std::numbers::pi_v<float> / 180.f;
    const float width = halftone.width;
    const cv::Point2f center = halftone.center;

    // One screen per ink (cyan, magenta, yellow, black): its rotation and, for
    // every cell it lays over the picture, the radius of that cell's dot.
    struct Screen {
        float cosine = 1, sine = 0;
        int firstU = 0, firstV = 0, columns = 0, rows = 0;
        // Per cell: the dot's squared radius and sharpness ÷ (2 · radius).
        std::vector<cv::Vec2f> dots;
    };
    const std::array<float, 4> angles{halftone.angle + 15 * kDegrees, halftone.angle + 75 * kDegrees, halftone.angle,
                                      halftone.angle + 45 * kDegrees};
    const auto inkAt = [&](int ink, int x, int y) {
        const auto& px = smooth.at<cv::Vec4b>(std::clamp(y / reduction, 0, smooth.rows - 1), std::clamp(x / reduction, 0, smooth.cols - 1));
        const float c = 1.f - px[2] / 255.f, m = 1.f - px[1] / 255.f, ye = 1.f - px[0] / 255.f;
        const float k = halftone.grayComponentReplacement * std::min({c, m, ye});
        if (ink == 3) return k;
        const float colour = ink == 0 ? c : (ink == 1 ? m : ye);
        return std::clamp(colour - halftone.underColorRemoval * k, 0.f, 1.f);
    };
    // Coverage ramps from 0 to 1 across the dot's rim over (1 − sharpness) / 2 of a cell.
    const float sharpness = 1.f / (std::max(1.f - halftone.sharpness, 0.02f) * 0.5f);
    // The screens keep their memory on this thread from frame to frame: a few
    // megabytes of dots asked for anew every frame cost their page faults. (A
    // reference, so the worker threads below read this thread's screens.)
    thread_local std::array<Screen, 4> keptScreens;
    std::array<Screen, 4>& screens = keptScreens;
    for (int ink = 0; ink < 4; ++ink) {
        Screen& screen = screens[ink];
        screen.cosine = std::cos(angles[ink]);
        screen.sine = std::sin(angles[ink]);
        float minU = 1e9f, maxU = -1e9f, minV = 1e9f, maxV = -1e9f;
        for (const cv::Point2f corner : {cv::Point2f(0, 0), cv::Point2f(src.cols, 0), cv::Point2f(0, src.rows), cv::Point2f(src.cols, src.rows)}) {
            const float dx = corner.x - center.x, dy = corner.y - center.y;
            const float u = (screen.cosine * dx + screen.sine * dy) / width, v = (-screen.sine * dx + screen.cosine * dy) / width;
            minU = std::min(minU, u), maxU = std::max(maxU, u), minV = std::min(minV, v), maxV = std::max(maxV, v);
        }
        screen.firstU = static_cast<int>(std::floor(minU)) - 1;
        screen.firstV = static_cast<int>(std::floor(minV)) - 1;
        screen.columns = static_cast<int>(std::floor(maxU)) - screen.firstU + 2;
        screen.rows = static_cast<int>(std::floor(maxV)) - screen.firstV + 2;
        // Every dot is written below: nothing old is read.
        screen.dots.resize(static_cast<std::size_t>(screen.columns) * screen.rows);
        Imaging::parallelRows(cv::Range(0, screen.rows), [&](const cv::Range& cellRows) {
            for (int j = cellRows.start; j < cellRows.end; ++j) {
                for (int i = 0; i < screen.columns; ++i) {
                    // The cell's middle back in the picture; the dot's area follows the ink.
                    const float cu = screen.firstU + i + 0.5f, cv = screen.firstV + j + 0.5f;
                    const int sx = static_cast<int>(center.x + (screen.cosine * cu - screen.sine * cv) * width);
                    const int sy = static_cast<int>(center.y + (screen.sine * cu + screen.cosine * cv) * width);
                    const float radius = std::sqrt(inkAt(ink, sx, sy)) * 0.7072f;
                    screen.dots[static_cast<std::size_t>(j) * screen.columns + i] = {radius * radius, sharpness / (2.f * std::max(radius, 0.05f))};
                }
            }
        }, rowGrain(screen.rows));
    }

    cv::Mat out = scratch(src.size(), CV_8UC4);
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        std::array<InkRow, 4> inks;
        for (int ink = 0; ink < 4; ++ink) {
            const Screen& screen = screens[ink];
            inks[ink].stepU = screen.cosine / width;
            inks[ink].stepV = -screen.sine / width;
            inks[ink].firstU = screen.firstU;
            inks[ink].firstV = screen.firstV;
            inks[ink].columns = screen.columns;
            inks[ink].dots = screen.dots.data();
            inks[ink].cells = static_cast<int>(screen.dots.size());
        }
        for (int y = rows.start; y < rows.end; ++y) {
            // Screen coordinates advance by a constant step along the row.
            const float dx = 0.5f - center.x, dy = y + 0.5f - center.y;
            for (int ink = 0; ink < 4; ++ink) {
                inks[ink].u0 = (screens[ink].cosine * dx + screens[ink].sine * dy) / width;
                inks[ink].v0 = (-screens[ink].sine * dx + screens[ink].cosine * dy) / width;
            }
            halftoneRow(inks, src.ptr<std::uint32_t>(y), out.ptr<std::uint32_t>(y), src.cols);
        }
    }, rowGrain(src.rows));
    return Image(out);
}

}  // namespace Imaging
