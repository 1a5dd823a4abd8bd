#pragma once

#include "camera/engines/video_engine.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class OpticalFlowInterpolator;

// The settings of one slow-motion recording.
struct SloMoSettings {
    int factor = 4;
    bool flowDisabled = true;  // the optical-flow path stays off
};

// Slow motion: every camera frame after the first becomes `factor` pictures
// (in-between pictures, then the frame), all played at 30 per second, so a
// camera at 30 frames per second gives a movie `factor` times slower. No
// sound. The in-between pictures are dissolves of neighbouring frames, mixed
// on the writer thread in the movie's format, so that a frame waiting for a
// busy encoder costs one compact picture rather than `factor` of them; an
// optical-flow path exists behind flowDisabled(). Camera frames the writer
// could not take are told in the disclosure: the movie is that much shorter.
class SloMoEngine final : public VideoEngine {
public:
    enum class Strategy { opticalFlow, blend, timeStretch };

    static QString toRaw(Strategy strategy);
    static std::optional<Strategy> strategyFromRaw(const QString& raw);

    explicit SloMoEngine(SloMoSettings settings = {}, MovieSettings movie = {}, Hooks hooks = {});
    ~SloMoEngine() override;

    int factor() const { return factor_; }
    // Whether the optical-flow path is off: as made, or since it failed.
    bool flowDisabled() const { return flowDisabled_; }

    // How the most recent in-between pictures were made. Read after finish().
    Strategy strategy() const { return strategy_; }

    // The sentence on how the slow motion was made, e.g. "4× slow motion ·
    // Frame blend. In-between frames were blended from neighbours. Fast
    // motion may ghost.". Read after finish().
    QString disclosure() const override;

    double outputFrameRate() const override { return 30; }
    bool wantsAudio() const override { return false; }
    bool producesSynthesisedFrames() const override { return true; }
    bool stampsCaptureTimes() const override { return false; }
    std::vector<cv::Mat> transform(const cv::Mat& image, const CaptureContext& context) override;
    std::vector<PlanarPicture> complete(std::vector<PlanarPicture> pictures) override;
    int picturesPerRenderedFrame() const override { return flowDisabled_ ? 1 : factor_; }

private:
    // The in-between pictures from `from` to `to`, or none when the optical flow fails. Render thread.
    std::optional<std::vector<cv::Mat>> flowPictures(const cv::Mat& from, const cv::Mat& to, int count);
    // Dissolves from `from` to `to`; `from` repeated when the two cannot be mixed. Writer thread.
    std::vector<PlanarPicture> blendPictures(const PlanarPicture& from, const PlanarPicture& to, int count);

    const int factor_;
    // Written on the writer thread only (the render thread's work reaches it in order).
    Strategy strategy_ = Strategy::opticalFlow;
    std::atomic<bool> flowDisabled_;
    // Render thread: the last frame, for the optical flow.
    cv::Mat previousImage_;
    // Writer thread: the last picture written, for the dissolves.
    PlanarPicture previousPicture_;
    std::unique_ptr<OpticalFlowInterpolator> flow_;
};
