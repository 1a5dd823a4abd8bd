/*
 * Slows a recording down by putting factor − 1 pictures between neighbouring camera frames. A
 * frame goes through transform() on the render thread, is converted by VideoEngine, and reaches
 * complete() on the writer thread. transform() may add pictures by optical flow; when it returns
 * the frame alone, complete() fills the gap with dissolves or, failing that, repeats. Each thread
 * keeps its own previous picture, and strategy_ holds the last method used, for disclosure().
 */
#include "camera/engines/slo_mo_engine.h"

#include "camera/engines/optical_flow_interpolator.h"

#include <QLoggingCategory>

#include <opencv2/core.hpp>

#include <array>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcSloMo, "com.renholt.tamsel.slomo")

namespace {

// toRaw() and strategyFromRaw() both read this table and disclosure() shows its words to the user,
// so changing a text also stops the old one from being parsed.
constexpr std::array kStrategyRawValues{
    std::pair{SloMoEngine::Strategy::opticalFlow, "Optical flow"},
    std::pair{SloMoEngine::Strategy::blend, "Frame blend"},
    std::pair{SloMoEngine::Strategy::timeStretch, "Time stretch"},
};

QString explanation(SloMoEngine::Strategy strategy) {
    switch (strategy) {
    case SloMoEngine::Strategy::opticalFlow:
        return QStringLiteral("In-between frames were synthesised from motion between captured frames.");
    case SloMoEngine::Strategy::blend:
        return QStringLiteral("In-between frames were blended from neighbours. Fast motion may ghost.");
    case SloMoEngine::Strategy::timeStretch:
        return QStringLiteral("Captured frames are held longer. No frames were invented.");
    }
    return {};
}

// The dissolve of `from` into `to` at t, plane by plane; nothing when the two
// cannot be mixed. The movie's format is linear in the colour it holds, so
// this is the dissolve of the two frames, converted.
std::optional<PlanarPicture> dissolve(const PlanarPicture& from, const PlanarPicture& to, float t) {
    if (from.empty() || from.luma.size() != to.luma.size() || from.u.size() != to.u.size()) return std::nullopt;
    // The weights add up to 1, which keeps the brightness level: t = 0.25 gives 75% `from` and 25%
    // `to`.
    const double a = 1.0 - double(t), b = double(t);
    PlanarPicture mixed;
    cv::addWeighted(from.luma, a, to.luma, b, 0.0, mixed.luma);
    cv::addWeighted(from.u, a, to.u, b, 0.0, mixed.u);
    cv::addWeighted(from.v, a, to.v, b, 0.0, mixed.v);
    return mixed;
}

}  // namespace

QString SloMoEngine::toRaw(Strategy strategy) {
    for (const auto& [value, raw] : kStrategyRawValues)
        if (value == strategy) return QString::fromUtf8(raw);
    return {};
}

std::optional<SloMoEngine::Strategy> SloMoEngine::strategyFromRaw(const QString& raw) {
    for (const auto& [value, text] : kStrategyRawValues)
        if (raw == QString::fromUtf8(text)) return value;
    return std::nullopt;
}

SloMoEngine::SloMoEngine(SloMoSettings settings, MovieSettings movie, Hooks hooks)
    : VideoEngine(CaptureMode::sloMo, std::move(movie), std::move(hooks)),
      factor_(settings.factor),
      flowDisabled_(settings.flowDisabled) {}

// Queued work calls this class's transform() and complete() and uses its members, so the threads
// must end here; the base destructor's own call comes after those members are gone.
SloMoEngine::~SloMoEngine() { stopWriting(); }

QString SloMoEngine::disclosure() const {
    QString told = QString::number(factor_) + QStringLiteral("× slow motion · ") + toRaw(strategy_) +
                   QStringLiteral(". ") + explanation(strategy_);
    if (framesDropped() > 0)
        told += QStringLiteral(" The recording could not keep %1 of %2 camera frames, so the movie is shorter.")
                    .arg(framesDropped())
                    .arg(sourceFrameCount());
    return told;
}

std::vector<cv::Mat> SloMoEngine::transform(const cv::Mat& image, const CaptureContext&) {
    std::vector<cv::Mat> images;
    if (!previousImage_.empty() && factor_ >= 2 && !flowDisabled_) {
        if (auto pictures = flowPictures(previousImage_, image, factor_ - 1)) images = std::move(*pictures);
    }
    images.push_back(image);
    // Kept only while the optical flow may use it.
    previousImage_ = flowDisabled_ ? cv::Mat() : image;
    return images;
}

std::optional<std::vector<cv::Mat>> SloMoEngine::flowPictures(const cv::Mat& from, const cv::Mat& to, int count) {
    std::vector<float> times;
    // Even steps strictly between the two frames: a count of 3 gives 0.25, 0.5 and 0.75.
    for (int i = 1; i <= count; ++i) times.push_back(float(i) / float(count + 1));
    if (!flow_) flow_ = std::make_unique<OpticalFlowInterpolator>();
    if (auto pictures = flow_->interpolate(from, to, times)) return pictures;
    // One failure turns the flow off for the life of the engine; this frame goes out alone and
    // complete() blends it.
    flowDisabled_ = true;
    qCInfo(lcSloMo, "Optical flow unavailable; falling back to blending");
    return std::nullopt;
}

std::vector<PlanarPicture> SloMoEngine::complete(std::vector<PlanarPicture> pictures) {
    if (pictures.empty()) return pictures;
    // Swapped before the returns below, so the next call blends from the newest camera frame,
    // which transform() puts last.
    const PlanarPicture previous = std::exchange(previousPicture_, pictures.back());
    // The optical flow made the in-between pictures already.
    if (pictures.size() > 1) {
        strategy_ = Strategy::opticalFlow;
        return pictures;
    }
    // The first picture has no neighbour, so 10 frames at factor 4 give 1 + 9 × 4 = 37 pictures.
    if (previous.empty() || factor_ < 2) return pictures;
    std::vector<PlanarPicture> all = blendPictures(previous, pictures.front(), factor_ - 1);
    all.push_back(std::move(pictures.front()));
    return all;
}

std::vector<PlanarPicture> SloMoEngine::blendPictures(const PlanarPicture& from, const PlanarPicture& to, int count) {
    std::vector<PlanarPicture> pictures;
    pictures.reserve(std::size_t(count));
    for (int i = 1; i <= count; ++i) {
        auto mixed = dissolve(from, to, float(i) / float(count + 1));
        if (!mixed) {
            strategy_ = Strategy::timeStretch;
            // Dissolves already made are dropped and `from` fills every place, so the picture
            // count, and with it the movie's length, stays the same.
            return std::vector<PlanarPicture>(std::size_t(count), from);
        }
        pictures.push_back(std::move(*mixed));
    }
    strategy_ = Strategy::blend;
    return pictures;
}
