#pragma once

#include "screen/screen_recorder.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/screen/fake_screen_stream.h"

#include <QPoint>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A screen recorder over a fake display service and a fake stream that the
// test drives, writing into the given folder. The pointer and the session
// kind are read when the recorder asks, so a test may change them.
struct RecorderOverFakes {
    explicit RecorderOverFakes(const QString& folder,
                               std::vector<MonitorInfo> monitors = {{11, QStringLiteral("main"), QRect(0, 0, 320, 240),
                                                                     true}}) {
        capture->monitors = std::move(monitors);
        auto source = std::make_unique<FakeScreenStreamSource>();
        streams = source.get();
        ScreenRecorder::Hooks hooks;
        hooks.clock = &clock;
        hooks.pointer = [this] { return pointer; };
        hooks.isWaylandSession = [this] { return wayland; };
        recorder = std::make_unique<ScreenRecorder>(*capture, std::move(source), std::move(hooks));
        recorder->recordingDirectory = folder;
    }

    RecorderOverFakes(const RecorderOverFakes&) = delete;
    RecorderOverFakes& operator=(const RecorderOverFakes&) = delete;

    std::shared_ptr<FakeScreenCaptureService> capture = std::make_shared<FakeScreenCaptureService>();
    FakeClock clock;
    std::optional<QPoint> pointer = QPoint(10, 10);
    bool wayland = false;
    FakeScreenStreamSource* streams = nullptr;
    std::unique_ptr<ScreenRecorder> recorder;
};
