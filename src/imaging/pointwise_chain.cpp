#include "imaging/pointwise_chain.h"

#include "imaging/fixed_point_kernel.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace imaging {

ColorMatrix ColorMatrix::then(const ColorMatrix& next) const {
    ColorMatrix out;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = col == 3 ? next.m[row][3] : 0.f;
            for (int k = 0; k < 3; ++k) sum += next.m[row][k] * m[k][col];
            out.m[row][col] = sum;
        }
    }
    return out;
}

ToneCurves ToneCurves::fromFunction(const std::function<float(int, float)>& f) {
    auto tables = std::make_shared<Tables>();
    for (int channel = 0; channel < 3; ++channel) {
        for (int i = 0; i < kSamples; ++i) (*tables)[channel][i] = f(channel, static_cast<float>(i) / (kSamples - 1));
    }
    return ToneCurves(std::move(tables));
}

ToneCurves ToneCurves::smooth(const std::function<float(int, float)>& f) {
    constexpr int kKnots = 256;
    auto tables = std::make_shared<Tables>();
    for (int channel = 0; channel < 3; ++channel) {
        std::array<float, kKnots + 1> knots{};
        for (int k = 0; k <= kKnots; ++k) knots[k] = f(channel, static_cast<float>(k) / kKnots);
        for (int i = 0; i < kSamples; ++i) {
            const float position = static_cast<float>(i) * kKnots / (kSamples - 1);
            const int k = std::min(static_cast<int>(position), kKnots - 1);
            const float t = position - k;
            (*tables)[channel][i] = knots[k] + t * (knots[k + 1] - knots[k]);
        }
    }
    return ToneCurves(std::move(tables));
}

ToneCurves ToneCurves::same(const std::function<float(float)>& f) {
    return smooth([&f](int, float x) { return f(x); });
}

ToneCurves ToneCurves::then(const ToneCurves& next) const {
    auto tables = std::make_shared<Tables>();
    for (int channel = 0; channel < 3; ++channel) {
        for (int i = 0; i < kSamples; ++i) (*tables)[channel][i] = next.evaluate(channel, (*tables_)[channel][i]);
    }
    return ToneCurves(std::move(tables));
}

void PointwiseChain::append(const PointwiseStage& stage) {
    if (!stages_.empty() && stages_.back().index() == stage.index()) {
        if (const auto* matrix = std::get_if<ColorMatrix>(&stage)) {
            stages_.back() = std::get<ColorMatrix>(stages_.back()).then(*matrix);
        } else {
            stages_.back() = std::get<ToneCurves>(stages_.back()).then(std::get<ToneCurves>(stage));
        }
        return;
    }
    stages_.push_back(stage);
}

namespace {

// Planar float channels of one row, in R, G, B order.
struct RowBuffers {
    explicit RowBuffers(int width) : r(width), g(width), b(width) {}
    std::vector<float> r, g, b;
    float* channel(int index) { return index == 0 ? r.data() : (index == 1 ? g.data() : b.data()); }
};

// A chain of at most a curve, a matrix and a curve, in that order, runs on
// integer tables: the first curve and the matrix become per-input-byte
// contributions summed in fixed point, and the last curve maps that sum
// straight to output bytes.
struct TableKernel {
    // Four times the output's precision; small tables stay in the first-level cache.
    static constexpr int kLevels = 1024;
    // contribution[output channel][input byte position (B, G, R)][value]
    std::array<std::array<std::array<std::int16_t, 256>, 3>, 3> contribution{};
    std::array<std::int32_t, 3> offset{};
    std::array<std::array<uchar, kLevels>, 3> finish{};

    TableKernel(const ToneCurves* first, const ColorMatrix& matrix, const ToneCurves* last) {
        constexpr float scale = kLevels - 1;
        for (int out = 0; out < 3; ++out) {
            for (int in = 0; in < 3; ++in) {
                for (int v = 0; v < 256; ++v) {
                    const float value = first ? first->evaluate(in, v / 255.f) : v / 255.f;
                    contribution[out][2 - in][v] = static_cast<std::int16_t>(
                        std::clamp(std::lround(matrix.m[out][in] * value * scale), -8L * kLevels, 8L * kLevels));
                }
            }
            offset[out] = static_cast<std::int32_t>(std::lround(matrix.m[out][3] * scale));
            for (int i = 0; i < kLevels; ++i) {
                const float value = last ? last->evaluate(out, i / scale) : i / scale;
                finish[out][i] = static_cast<uchar>(std::clamp(value, 0.f, 1.f) * 255.f + 0.5f);
            }
        }
    }

    void run(const cv::Mat& src, cv::Mat& dst) const {
        const int width = src.cols;
        cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
            // Private copies: the compiler can keep them apart from the output rows.
            const TableKernel tables = *this;
            const std::int16_t* __restrict rr = tables.contribution[0][0].data();
            const std::int16_t* __restrict gg = tables.contribution[1][0].data();
            const std::int16_t* __restrict bb = tables.contribution[2][0].data();
            const uchar* __restrict finishR = tables.finish[0].data();
            const uchar* __restrict finishG = tables.finish[1].data();
            const uchar* __restrict finishB = tables.finish[2].data();
            const int offR = tables.offset[0], offG = tables.offset[1], offB = tables.offset[2];
            for (int y = rows.start; y < rows.end; ++y) {
                const uchar* __restrict in = src.ptr<uchar>(y);
                uchar* __restrict out = dst.ptr<uchar>(y);
                for (int x = 0; x < width; ++x) {
                    const int b = in[4 * x], g = in[4 * x + 1] + 256, r = in[4 * x + 2] + 512;
                    const int red = rr[b] + rr[g] + rr[r] + offR;
                    const int green = gg[b] + gg[g] + gg[r] + offG;
                    const int blue = bb[b] + bb[g] + bb[r] + offB;
                    out[4 * x] = finishB[std::clamp(blue, 0, kLevels - 1)];
                    out[4 * x + 1] = finishG[std::clamp(green, 0, kLevels - 1)];
                    out[4 * x + 2] = finishR[std::clamp(red, 0, kLevels - 1)];
                    out[4 * x + 3] = in[4 * x + 3];
                }
            }
        }, std::max(1.0, src.rows / 16.0));
    }
};

// A matrix, optionally followed by a curve, on 16 pixels at a time: the matrix
// runs in SIMD floating point, the curve through a table of output bytes.
struct VectorKernel {
    static constexpr int kLevels = 1024;
    ColorMatrix matrix;
    bool hasCurve = false;
    std::array<std::array<uchar, kLevels>, 3> finish{};

    VectorKernel(const ColorMatrix& m, const ToneCurves* last) : matrix(m), hasCurve(last != nullptr) {
        if (!last) return;
        constexpr float scale = kLevels - 1;
        for (int out = 0; out < 3; ++out) {
            for (int i = 0; i < kLevels; ++i) {
                finish[out][i] = static_cast<uchar>(std::clamp(last->evaluate(out, i / scale), 0.f, 1.f) * 255.f + 0.5f);
            }
        }
    }

    void run(const cv::Mat& src, cv::Mat& dst) const {
        const int width = src.cols;
        cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
            // Coefficients on 0–255 inputs, in output units: bytes, or curve levels.
            const float unit = hasCurve ? static_cast<float>(kLevels - 1) : 255.f;
            const float top = hasCurve ? static_cast<float>(kLevels - 1) : 255.f;
            cv::v_float32x4 k[3][4];
            for (int out = 0; out < 3; ++out) {
                for (int in = 0; in < 3; ++in) k[out][in] = cv::v_setall_f32(matrix.m[out][in] * unit / 255.f);
                k[out][3] = cv::v_setall_f32(matrix.m[out][3] * unit + 0.5f);
            }
            const cv::v_float32x4 zero = cv::v_setzero_f32(), ceiling = cv::v_setall_f32(top);
            alignas(16) std::int32_t index[3][16];
            for (int y = rows.start; y < rows.end; ++y) {
                const uchar* in = src.ptr<uchar>(y);
                uchar* out = dst.ptr<uchar>(y);
                int x = 0;
                for (; x + 16 <= width; x += 16) {
                    cv::v_uint8x16 b8, g8, r8, a8;
                    cv::v_load_deinterleave(in + 4 * x, b8, g8, r8, a8);
                    cv::v_float32x4 channel[3][4];  // R, G, B × four groups of 4 pixels
                    const cv::v_uint8x16 sources[3] = {r8, g8, b8};
                    for (int c = 0; c < 3; ++c) {
                        cv::v_uint16x8 low, high;
                        cv::v_expand(sources[c], low, high);
                        cv::v_uint32x4 q0, q1, q2, q3;
                        cv::v_expand(low, q0, q1);
                        cv::v_expand(high, q2, q3);
                        channel[c][0] = cv::v_cvt_f32(cv::v_reinterpret_as_s32(q0));
                        channel[c][1] = cv::v_cvt_f32(cv::v_reinterpret_as_s32(q1));
                        channel[c][2] = cv::v_cvt_f32(cv::v_reinterpret_as_s32(q2));
                        channel[c][3] = cv::v_cvt_f32(cv::v_reinterpret_as_s32(q3));
                    }
                    cv::v_int32x4 result[3][4];
                    for (int o = 0; o < 3; ++o) {
                        for (int q = 0; q < 4; ++q) {
                            const cv::v_float32x4 value = k[o][0] * channel[0][q] + k[o][1] * channel[1][q] + k[o][2] * channel[2][q] + k[o][3];
                            // Truncation of value + 0.5 rounds; the clamp keeps it in range.
                            result[o][q] = cv::v_trunc(cv::v_min(cv::v_max(value, zero), ceiling + cv::v_setall_f32(0.49f)));
                        }
                    }
                    cv::v_uint8x16 bytes[3];
                    if (hasCurve) {
                        alignas(16) uchar mapped[3][16];
                        for (int o = 0; o < 3; ++o) {
                            for (int q = 0; q < 4; ++q) cv::v_store_aligned(index[o] + 4 * q, result[o][q]);
                            for (int i = 0; i < 16; ++i) mapped[o][i] = finish[o][index[o][i]];
                            bytes[o] = cv::v_load_aligned(mapped[o]);
                        }
                    } else {
                        for (int o = 0; o < 3; ++o) {
                            const cv::v_int16x8 low = cv::v_pack(result[o][0], result[o][1]);
                            const cv::v_int16x8 high = cv::v_pack(result[o][2], result[o][3]);
                            bytes[o] = cv::v_pack_u(low, high);
                        }
                    }
                    cv::v_store_interleave(out + 4 * x, bytes[2], bytes[1], bytes[0], a8);
                }
                for (; x < width; ++x) {
                    const float b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2];
                    const float rgb[3] = {r, g, b};
                    for (int o = 0; o < 3; ++o) {
                        float value = matrix.m[o][3] * unit + 0.5f;
                        for (int c = 0; c < 3; ++c) value += matrix.m[o][c] * unit / 255.f * rgb[c];
                        const int level = static_cast<int>(std::clamp(value, 0.f, top + 0.49f));
                        out[4 * x + 2 - o] = hasCurve ? finish[o][level] : static_cast<uchar>(level);
                    }
                    out[4 * x + 3] = in[4 * x + 3];
                }
            }
        }, std::max(1.0, src.rows / 16.0));
    }
};

void applyMatrix(const ColorMatrix& matrix, RowBuffers& row, int width) {
    const auto& m = matrix.m;
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2], m03 = m[0][3];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2], m13 = m[1][3];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2], m23 = m[2][3];
    float* __restrict r = row.r.data();
    float* __restrict g = row.g.data();
    float* __restrict b = row.b.data();
    for (int x = 0; x < width; ++x) {
        const float rr = r[x], gg = g[x], bb = b[x];
        r[x] = m00 * rr + m01 * gg + m02 * bb + m03;
        g[x] = m10 * rr + m11 * gg + m12 * bb + m13;
        b[x] = m20 * rr + m21 * gg + m22 * bb + m23;
    }
}

void applyCurves(const ToneCurves& curves, RowBuffers& row, int width) {
    constexpr float scale = ToneCurves::kSamples - 1;
    for (int channel = 0; channel < 3; ++channel) {
        const float* table = curves.table(channel);
        float* values = row.channel(channel);
        for (int x = 0; x < width; ++x) {
            const float clamped = std::clamp(values[x], 0.f, 1.f);
            values[x] = table[static_cast<int>(clamped * scale + 0.5f)];
        }
    }
}

}  // namespace

void PointwiseChain::apply(const cv::Mat& src, cv::Mat& dst) const {
    CV_Assert(src.type() == CV_8UC4);
    if (stages_.empty()) {
        if (dst.data != src.data) src.copyTo(dst);
        return;
    }
    dst.create(src.size(), CV_8UC4);

    // The common shapes: [curve] [matrix] [curve], each optional, in that order.
    {
        std::size_t index = 0;
        const ToneCurves* first = nullptr;
        const ToneCurves* last = nullptr;
        ColorMatrix matrix;
        if (index < stages_.size() && (first = std::get_if<ToneCurves>(&stages_[index]))) ++index;
        if (index < stages_.size()) {
            if (const auto* m = std::get_if<ColorMatrix>(&stages_[index])) {
                matrix = *m;
                ++index;
            }
        }
        if (index < stages_.size() && (last = std::get_if<ToneCurves>(&stages_[index]))) ++index;
        if (index == stages_.size() && !(first && stages_.size() == 1)) {
            if (const auto kernel = FixedPointKernel::make(first, matrix, last)) {
                kernel->run(src, dst);
            } else if (first) {
                TableKernel(first, matrix, last).run(src, dst);
            } else {
                VectorKernel(matrix, last).run(src, dst);
            }
            return;
        }
    }

    // The first stage reads 8-bit values, so it becomes an exact 256-entry table.
    std::array<std::array<float, 256>, 3> entry{};
    std::size_t firstStage = 0;
    if (const auto* curves = std::get_if<ToneCurves>(&stages_.front())) {
        for (int channel = 0; channel < 3; ++channel) {
            for (int v = 0; v < 256; ++v) entry[channel][v] = curves->evaluate(channel, v / 255.f);
        }
        firstStage = 1;
    } else {
        for (int channel = 0; channel < 3; ++channel) {
            for (int v = 0; v < 256; ++v) entry[channel][v] = v / 255.f;
        }
    }

    // A chain of one curve needs no float pass at all.
    if (stages_.size() == 1 && firstStage == 1) {
        cv::Mat table(1, 256, CV_8UC4);
        for (int v = 0; v < 256; ++v) {
            auto& px = table.at<cv::Vec4b>(0, v);
            px[0] = cv::saturate_cast<uchar>(entry[2][v] * 255.f);
            px[1] = cv::saturate_cast<uchar>(entry[1][v] * 255.f);
            px[2] = cv::saturate_cast<uchar>(entry[0][v] * 255.f);
            px[3] = static_cast<uchar>(v);
        }
        cv::LUT(src, table, dst);
        return;
    }

    const int width = src.cols;
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        RowBuffers row(width);
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = src.ptr<uchar>(y);
            for (int x = 0; x < width; ++x) {
                row.b[x] = entry[2][in[4 * x]];
                row.g[x] = entry[1][in[4 * x + 1]];
                row.r[x] = entry[0][in[4 * x + 2]];
            }
            for (std::size_t index = firstStage; index < stages_.size(); ++index) {
                if (const auto* matrix = std::get_if<ColorMatrix>(&stages_[index])) {
                    applyMatrix(*matrix, row, width);
                } else {
                    applyCurves(std::get<ToneCurves>(stages_[index]), row, width);
                }
            }
            uchar* out = dst.ptr<uchar>(y);
            for (int x = 0; x < width; ++x) {
                const uchar alpha = in[4 * x + 3];
                out[4 * x] = static_cast<uchar>(std::clamp(row.b[x], 0.f, 1.f) * 255.f + 0.5f);
                out[4 * x + 1] = static_cast<uchar>(std::clamp(row.g[x], 0.f, 1.f) * 255.f + 0.5f);
                out[4 * x + 2] = static_cast<uchar>(std::clamp(row.r[x], 0.f, 1.f) * 255.f + 0.5f);
                out[4 * x + 3] = alpha;
            }
        }
    }, std::max(1.0, src.rows / 32.0));
}

}  // namespace imaging
