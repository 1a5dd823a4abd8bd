#pragma once

#include "app/orderly_quit.h"
#include "camera/coordinator/coordinator_fixture.h"
#include "screen/screen_recorder.h"
#include "support/screen/recorder_over_fakes.h"
#include "support/spin_until.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>

// A coordinator beside a screen recorder over fake streams, for tests that
// quit while the screen records; each test makes its own `quit_`.
class ScreenQuitFixture : public CoordinatorFixture {
protected:
    void SetUp() override {
        CoordinatorFixture::SetUp();
        makeCoordinator();
    }

    void TearDown() override {
        quit_.reset();
        fakes_.recorder.reset();
        CoordinatorFixture::TearDown();
    }

    // Starts the recorder and feeds it `frames` pictures at 30 per second
    // with the sound that goes with them.
    void recordTheScreen(int frames) {
        using namespace std::chrono_literals;
        auto started = fakes_.recorder->start();
        ASSERT_TRUE(spinUntil([&] { return started.isFinished(); }, 20s));
        ASSERT_TRUE(started.result()) << started.result().error().errorDescription().toStdString();
        fakes_.streams->pushFrames(frames, 30);
        for (int i = 0; i < frames / 3; ++i) fakes_.streams->pushAudio(std::chrono::milliseconds(i * 100), 100ms);
    }

    QTemporaryDir screenFolder_;
    RecorderOverFakes fakes_{screenFolder_.path()};
    std::unique_ptr<OrderlyQuit> quit_;
};
