// The screen stream on the Xvfb server keeps its schedule when the pictures
// come late: a sink that holds the stream up for several periods gets the
// following pictures still on the frame grid, and hears of the slots lost.
#include "media/gstreamer/gst_screen_stream_source.h"
#include "support/spin_until.h"
#include "support/x11/x11_scene.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

class StallingSink final : public ScreenStreamSink {
public:
    // Holds the stream's delivery up for `stall` at picture `stallAt`.
    StallingSink(int stallAt, std::chrono::milliseconds stall) : stallAt_(stallAt), stall_(stall) {}

    void video(ScreenVideoBuffer buffer) override {
        if (buffer.incomplete) return;
        int count = 0;
        {
            std::lock_guard lock(mutex_);
            times_.push_back(buffer.time);
            count = int(times_.size());
        }
        if (count == stallAt_) std::this_thread::sleep_for(stall_);
    }
    void audio(ScreenAudioBuffer) override {}
    void stoppedByItself(const QString&) override {}
    int picturesWaiting() const override { return 0; }
    void picturesMissed(std::int64_t count) override { missed_ += count; }

    std::vector<std::chrono::nanoseconds> times() const {
        std::lock_guard lock(mutex_);
        return times_;
    }
    std::int64_t missed() const { return missed_.load(); }

private:
    const int stallAt_;
    const std::chrono::milliseconds stall_;
    mutable std::mutex mutex_;
    std::vector<std::chrono::nanoseconds> times_;
    std::atomic<std::int64_t> missed_ = 0;
};

}  // namespace

TEST(ScreenStreamGridX11Test, AStalledStreamKeepsItsPicturesOnTheGridAndCountsTheSlotsItMissed) {
    X11Scene scene;
    const uint32_t window = scene.addWindow({QRect(80, 80, 400, 300), QColor(200, 40, 40), QStringLiteral("Changing"), {}});
    scene.sync();
    ScreenStreamRequest request;
    request.area = QRect(100, 100, 320, 240);
    request.display = QRect(0, 0, 1920, 1080);
    request.frameSize = request.area.size();
    request.showsCursor = false;
    request.includesAudio = false;
    request.frameRate = 60;
    const auto period = ScreenStreamRequest::pictureInterval(request.frameRate);
    // Twelve periods with three grab images: at least some slots pass without a grab.
    StallingSink sink(10, std::chrono::duration_cast<std::chrono::milliseconds>(12 * period));
    GstScreenStreamSource source;
    auto stream = source.start(request, sink);
    ASSERT_TRUE(stream.has_value()) << stream.error().errorDescription().toStdString();
    xcb_connection_t* c = scene.connection().get();
    uint32_t shade = 0;
    // A new colour at every turn, so no picture is held back as unchanged.
    EXPECT_TRUE(spinUntil([&] {
        shade = (shade + 0x030507) & 0xffffff;
        xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &shade);
        xcb_clear_area(c, 0, window, 0, 0, 0, 0);
        xcb_flush(c);
        return sink.times().size() >= 40;
    }, 60s));
    ASSERT_TRUE((*stream)->stop().has_value());
    const auto times = sink.times();
    ASSERT_GE(times.size(), 40u);
    std::int64_t slotsSpanned = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        SCOPED_TRACE(i);
        const auto step = times[i] - times[i - 1];
        ASSERT_GT(step.count(), 0) << "times rise";
        EXPECT_EQ(step.count() % period.count(), 0) << "on the grid: " << step.count() << " ns after the last";
        slotsSpanned += step / period;
    }
    EXPECT_GE(sink.missed(), 1) << "the stall lost slots, and they were counted";
    // Every slot between the first picture and the last was delivered, held
    // back as unchanged or missed; none is counted twice.
    EXPECT_LE(std::int64_t(times.size() - 1) + sink.missed(), slotsSpanned);
}
