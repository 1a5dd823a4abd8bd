/*
 * Builds a chain of colour matrices and tone curves and runs it over BGRA pixels in one pass.
 * append() merges a new stage into the last one where it can, so matrices and curves alternate in
 * the chain. apply() tries three ways in turn: a fixed-point kernel for short chains, byte tables
 * for a single curve, and rows of floats in parallel for the rest. Channels are indexed R, G, B,
 * with 0 to 1 as the range of a pixel value, while the pixels themselves lie B, G, R, A.
 */
#include "imaging/pointwise_chain.h"

#include "imaging/fixed_point_kernel.h"
#include "imaging/parallel_rows.h"
#include "imaging/recent_results.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Imaging {

ColorMatrix ColorMatrix::then(const ColorMatrix& next) const {
    ColorMatrix out;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Only the offset column starts from next's own offset; this matrix's offset is also
            // scaled by next. Doubling plus 0.1, then tripling plus 0.2, gives a factor of 6 and
            // an offset of 3 * 0.1 + 0.2 = 0.5.
            float sum = col == 3 ? next.m[row][3] : 0.f;
            for (int k = 0; k < 3; ++k) sum += next.m[row][k] * m[k][col];
            out.m[row][col] = sum;
        }
    }
    return out;
}

// Calls f once for each table entry, both ends included, so even sharp bends are kept to the
// table's resolution. smooth() is the cheaper way for gentle curves.
ToneCurves ToneCurves::fromFunction(const std::function<float(int, float)>& f) {
    auto tables = std::make_shared<Tables>();
    for (int channel = 0; channel < 3; ++channel) {
        for (int i = 0; i < kSamples; ++i) (*tables)[channel][i] = f(channel, static_cast<float>(i) / (kSamples - 1));
    }
    return ToneCurves(std::move(tables));
}

namespace {

// Spans between knots; one more knot closes the last span, so smooth() calls its function 3 * 257
// = 771 times.
constexpr int kKnots = 256;
using Knots = std::array<std::array<float, kKnots + 1>, 3>;

}  // namespace

// Straight lines between the knots stand in for f, so a jump in f is smeared across a span of
// 1/256.
ToneCurves ToneCurves::smooth(const std::function<float(int, float)>& f) {
    Knots knots{};
    for (int channel = 0; channel < 3; ++channel) {
        for (int k = 0; k <= kKnots; ++k) knots[channel][k] = f(channel, static_cast<float>(k) / kKnots);
    }
    // The same knots give the same tables; found again, they also let the
    // fixed-point kernel find its own tables for them by address at once.
    static RecentResults<Knots, Tables> kept;
    // Compared bit for bit: knots that are merely close get tables of their own.
    if (auto tables = kept.find([&knots](const Knots& keptKnots) {
            return std::memcmp(keptKnots.data(), knots.data(), sizeof knots) == 0;
        }))
        return ToneCurves(std::move(tables));
    auto tables = std::make_shared<Tables>();
    for (int channel = 0; channel < 3; ++channel) {
        for (int i = 0; i < kSamples; ++i) {
            const float position = static_cast<float>(i) * kKnots / (kSamples - 1);
            // The last sample lands on position 256, where no span starts. Held to span 255 it
            // gets t = 1, which gives the final knot without reading past the end.
            const int k = std::min(static_cast<int>(position), kKnots - 1);
            const float t = position - k;
            (*tables)[channel][i] = knots[channel][k] + t * (knots[channel][k + 1] - knots[channel][k]);
        }
    }
    kept.keep(knots, tables);
    return ToneCurves(std::move(tables));
}

ToneCurves ToneCurves::same(const std::function<float(float)>& f) {
    return smooth([&f](int, float x) { return f(x); });
}

// Runs each entry of this curve through next, so a row of curves still costs one lookup per
// channel.
ToneCurves ToneCurves::then(const ToneCurves& next) const {
    auto tables = std::make_shared<Tables>();
    for (int channel = 0; channel < 3; ++channel) {
        for (int i = 0; i < kSamples; ++i) (*tables)[channel][i] = next.evaluate(channel, (*tables_)[channel][i]);
    }
    return ToneCurves(std::move(tables));
}

namespace {

// Whether every output channel of the matrix is the same (a grey picture).
bool givesGrey(const ColorMatrix& matrix) {
    // Rows 1 and 2 are held against row 0, offsets included; the tolerance absorbs rounding from
    // merged matrices.
    for (int row = 1; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            if (std::abs(matrix.m[row][col] - matrix.m[0][col]) > 1e-7f) return false;
        }
    }
    return true;
}

}  // namespace

void PointwiseChain::append(const PointwiseStage& stage) {
    // After a matrix that makes the picture grey, a curve sees one value for
    // all three channels, so a matrix after that curve is itself a curve of
    // that value: the chain keeps the fast shape matrix, curve.
    if (const auto* matrix = std::get_if<ColorMatrix>(&stage); matrix && stages_.size() >= 2) {
        const auto* curves = std::get_if<ToneCurves>(&stages_.back());
        const auto* grey = std::get_if<ColorMatrix>(&stages_[stages_.size() - 2]);
        if (curves && grey && givesGrey(*grey)) {
            const ToneCurves before = *curves;
            const ColorMatrix after = *matrix;
            // x is the shared grey value, which the old curves turn into three values for the
            // matrix row to mix. Outputs 0.6, 0.5, 0.4 under weights 0.2, 0.5, 0.3 and no offset
            // give 0.12 + 0.25 + 0.12 = 0.49. The chain still ends in matrix, curve, so a further
            // matrix folds in the same way.
            stages_.back() = ToneCurves::fromFunction([&before, &after](int channel, float x) {
                float sum = after.m[channel][3];
                for (int c = 0; c < 3; ++c) sum += after.m[channel][c] * before.evaluate(c, x);
                return sum;
            });
            return;
        }
    }
    // Equal variant indices mean the same kind of stage. The older stage must come first in
    // then(), as neither matrices nor curves can be swapped freely.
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

void applyMatrix(const ColorMatrix& matrix, RowBuffers& row, int width) {
    const auto& m = matrix.m;
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2], m03 = m[0][3];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2], m13 = m[1][3];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2], m23 = m[2][3];
    // The three channels are separate vectors, so the no-overlap promise holds and the compiler
    // may vectorise the loop.
    float* __restrict r = row.r.data();
    float* __restrict g = row.g.data();
    float* __restrict b = row.b.data();
    for (int x = 0; x < width; ++x) {
        // All three inputs are read before any is overwritten, since the outputs replace them in
        // place.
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
            // A matrix can leave values outside 0 to 1, which would index outside the table.
            // Adding 0.5 then picks the nearest entry; there is no interpolation here.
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
    // Keeps dst's memory when its size and type already fit.
    dst.create(src.size(), CV_8UC4);

    // The common shapes, [curve] [matrix] [curve] each optional in that order, run
    // in fixed point; anything else, or a matrix too large for it, in floating point.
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
        // The shape fits only if the three steps above took every stage: curve, matrix, curve ends
        // at index 3 of 3, while matrix, curve, matrix stops at 2. A lone curve is left to the
        // byte tables below.
        if (index == stages_.size() && !(first && stages_.size() == 1)) {
            if (const auto kernel = FixedPointKernel::make(first, matrix, last)) {
                kernel->run(src, dst);
                return;
            }
        }
    }

    // The first stage reads 8-bit values, so it becomes an exact 256-entry table.
    std::array<std::array<float, 256>, 3> entry{};
    // Index of the first stage the float loop still has to run: 1 when the entry table already
    // holds the opening curve, which must not be applied twice, else 0 with plain v / 255 in the
    // table.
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

    // A chain of one curve needs no float pass at all: three byte lookups per pixel.
    if (stages_.size() == 1 && firstStage == 1) {
        FixedPointKernel::ByteCurves curves{};
        for (int v = 0; v < 256; ++v) {
            // Bytes B, G, R from curves R, G, B.
            for (int channel = 0; channel < 3; ++channel) curves[2 - channel][v] = cv::saturate_cast<uchar>(entry[channel][v] * 255.f);
        }
        FixedPointKernel::runByteCurves(curves, src, dst);
        return;
    }

    const int width = src.cols;
    // Asks for about one slice per 32 rows and at least one, so small pictures are not split
    // needlessly.
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        // One buffer per slice, reused for its rows; slices run at the same time and must not
        // share it.
        RowBuffers row(width);
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = src.ptr<uchar>(y);
            for (int x = 0; x < width; ++x) {
                row.b[x] = entry[2][in[4 * x]];
                row.g[x] = entry[1][in[4 * x + 1]];
                row.r[x] = entry[0][in[4 * x + 2]];
            }
            // Values are clamped only on entry to a curve and when written out, so a matrix's
            // overshoot reaches the next stage as it is.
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
                // The cast truncates, so 0.5 is added to round: 0.5 becomes 127.5 + 0.5 = 128. The
                // clamp keeps the largest sum at 255.5, which still fits a byte as 255.
                out[4 * x] = static_cast<uchar>(std::clamp(row.b[x], 0.f, 1.f) * 255.f + 0.5f);
                out[4 * x + 1] = static_cast<uchar>(std::clamp(row.g[x], 0.f, 1.f) * 255.f + 0.5f);
                out[4 * x + 2] = static_cast<uchar>(std::clamp(row.r[x], 0.f, 1.f) * 255.f + 0.5f);
                out[4 * x + 3] = alpha;
            }
        }
    }, std::max(1.0, src.rows / 32.0));
}

}  // namespace Imaging
