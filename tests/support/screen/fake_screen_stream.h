#pragma once

#include "media/gstreamer/screen_stream_source.h"
#include "screen/recording_clock.h"

#include <opencv2/core.hpp>

#include <QColor>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <optional>
#include <vector>

// A screen stream source that a test drives by hand: start() succeeds (unless
// told otherwise) and remembers the request, and the test then pushes
// synthetic pictures and sound, or ends the stream as a closed window would.
// Hand it to the ScreenRecorder and keep a pointer to it.
// Main thread.
class FakeScreenStreamSource final : public ScreenStreamSource {
public:
    class Stream;

    std::expected<std::unique_ptr<ScreenStream>, ScreenRecorderError> start(const ScreenStreamRequest& request,
                                                                            ScreenStreamSink& sink) override {
        requests.push_back(request);
        if (duringStart) duringStart();
        if (startFailure) return std::unexpected(ScreenRecorderError::platform(*startFailure));
        sink_ = &sink;
        running_ = true;
        return std::unique_ptr<ScreenStream>(new Stream(*this));
    }

    void abandonWaits() override {
        if (whenAbandoned) whenAbandoned();
    }

    WindowChoice windowChoice() override { return windows; }

    // What the next start does and what the stream reports.
    std::optional<QString> startFailure;  // start() fails with these words
    std::optional<QString> stopFailure;   // stop() fails with these words
    bool audioAvailable = true;           // false: as without a sound server
    std::function<void()> duringStart;    // runs inside start(), before it answers
    std::function<void()> duringStop;     // runs inside the stream's stop(), before it answers
    std::function<void()> whenAbandoned;  // runs inside abandonWaits()
    WindowChoice windows = WindowChoice::listed;  // how a window is recorded

    std::vector<ScreenStreamRequest> requests;
    bool isRunning() const { return running_; }
    const ScreenStreamRequest& lastRequest() const { return requests.back(); }

    // A picture of the requested size (or `size`) filled with `colour`, at
    // `time` on the stream's clock. Ignored while no stream runs. Unlike a
    // live source it waits while the writer is behind, so no picture is lost.
    void pushFrame(std::chrono::nanoseconds time, QColor colour = Qt::darkCyan, std::optional<QSize> size = {},
                   bool incomplete = false) {
        if (!running_) return;
        while (sink_->picturesWaiting() >= 2) std::this_thread::yield();
        const QSize frame = size.value_or(lastRequest().frameSize);
        ScreenVideoBuffer buffer;
        buffer.pixels = cv::Mat(frame.height(), frame.width(), CV_8UC4,
                                cv::Scalar(colour.blue(), colour.green(), colour.red(), 255));
        buffer.time = time;
        buffer.incomplete = incomplete;
        sink_->video(std::move(buffer));
    }

    // `count` pictures at `fps`, the first at `from`.
    void pushFrames(int count, double fps, std::chrono::nanoseconds from = {}, QColor colour = Qt::darkCyan) {
        for (int i = 0; i < count; ++i)
            pushFrame(from + std::chrono::nanoseconds(std::int64_t(std::llround(i * 1e9 / fps))), colour);
    }

    // `length` of a 48 kHz stereo tone at `time`. Ignored while no stream
    // runs, and without sound.
    void pushAudio(std::chrono::nanoseconds time, std::chrono::milliseconds length = std::chrono::milliseconds(10),
                   double frequency = 440, bool incomplete = false) {
        if (!running_ || !audioAvailable) return;
        ScreenAudioBuffer buffer;
        buffer.sound.format = AudioBuffer::SampleFormat::float32;
        buffer.sound.sampleRate = 48000;
        buffer.sound.channels = 2;
        const auto frames = int(length.count() * 48);
        buffer.sound.samples.resize(qsizetype(frames) * 2 * qsizetype(sizeof(float)));
        auto* samples = reinterpret_cast<float*>(buffer.sound.samples.data());
        const double start = double(time.count()) / 1e9;
        for (int i = 0; i < frames; ++i) {
            const auto value = float(0.3 * std::sin(2 * M_PI * frequency * (start + i / 48000.0)));
            samples[2 * i] = value;
            samples[2 * i + 1] = value;
        }
        buffer.time = time;
        buffer.incomplete = incomplete;
        sink_->audio(std::move(buffer));
    }

    // Continuous sound from `from` for `length`, in 10 ms buffers.
    void pushSound(std::chrono::nanoseconds from, std::chrono::milliseconds length) {
        for (std::chrono::milliseconds at{0}; at < length; at += std::chrono::milliseconds(10))
            pushAudio(from + at);
    }

    // Ends the stream as a closed window or a failing display server would.
    void stopByItself(const QString& reason = QStringLiteral("The window went away.")) {
        if (!running_) return;
        running_ = false;
        sink_->stoppedByItself(reason);
    }

    class Stream final : public ScreenStream {
    public:
        explicit Stream(FakeScreenStreamSource& source) : source_(source) {}
        ~Stream() override { source_.running_ = false; }
        std::expected<void, ScreenRecorderError> stop() override {
            source_.running_ = false;
            if (source_.duringStop) source_.duringStop();
            if (source_.stopFailure) return std::unexpected(ScreenRecorderError::platform(*source_.stopFailure));
            return {};
        }
        bool hasAudio() const override { return source_.audioAvailable && source_.lastRequest().includesAudio; }

    private:
        FakeScreenStreamSource& source_;
    };

private:
    ScreenStreamSink* sink_ = nullptr;
    bool running_ = false;
};

// A clock that moves only when told.
class FakeClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() const override { return now_; }
    void advance(std::chrono::nanoseconds by) { now_ += by; }

private:
    std::chrono::steady_clock::time_point now_{std::chrono::seconds(1000)};
};
