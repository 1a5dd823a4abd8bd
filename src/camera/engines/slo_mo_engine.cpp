#include "camera/engines/slo_mo_engine.h"

#include "camera/engines/optical_flow_interpolator.h"

#include <QLoggingCategory>

#include <opencv2/core.hpp>

#include <array>
#include <utility>

Q_LOGGING_CATEGORY(lcSloMo, "com.renholt.tamsel.slomo")

namespace {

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

// The dissolve of `from` into `to` at t, over the extent of `from`; nothing
// when the two cannot be mixed.
std::optional<cv::Mat> dissolve(const cv::Mat& from, const cv::Mat& to, float t) {
    if (from.empty() || from.size() != to.size() || from.type() != to.type()) return std::nullopt;
    cv::Mat mixed;
    cv::addWeighted(from, 1.0 - double(t), to, double(t), 0.0, mixed);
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

SloMoEngine::~SloMoEngine() { stopWriting(); }

QString SloMoEngine::disclosure() const {
    return QString::number(factor_) + QStringLiteral("× slow motion · ") + toRaw(strategy_) + QStringLiteral(". ") +
           explanation(strategy_);
}

std::vector<cv::Mat> SloMoEngine::transform(const cv::Mat& image, const CaptureContext&) {
    std::vector<cv::Mat> images;
    if (!previousImage_.empty() && factor_ >= 2) images = interpolate(previousImage_, image, factor_ - 1);
    images.push_back(image);
    previousImage_ = image;
    return images;
}

std::vector<cv::Mat> SloMoEngine::interpolate(const cv::Mat& from, const cv::Mat& to, int count) {
    if (count < 1) return {};
    std::vector<float> times;
    for (int i = 1; i <= count; ++i) times.push_back(float(i) / float(count + 1));

    if (!flowDisabled_) {
        if (!flow_) flow_ = std::make_unique<OpticalFlowInterpolator>();
        if (auto pictures = flow_->interpolate(from, to, times)) {
            strategy_ = Strategy::opticalFlow;
            return std::move(*pictures);
        }
        flowDisabled_ = true;
        qCInfo(lcSloMo, "Optical flow unavailable; falling back to blending");
    }

    std::vector<cv::Mat> pictures;
    pictures.reserve(times.size());
    for (const float t : times) {
        auto mixed = dissolve(from, to, t);
        if (!mixed) {
            strategy_ = Strategy::timeStretch;
            return std::vector<cv::Mat>(std::size_t(count), from);
        }
        pictures.push_back(std::move(*mixed));
    }
    strategy_ = Strategy::blend;
    return pictures;
}
