// What is connected is known before the camera first runs: the cameras are
// listed without opening one, the status stays as it was, and the camera a
// start would use is named.
#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/stream/capture_core.h"
#include "support/fakes/fake_camera_discovery.h"
#include "support/spin_until.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

TEST(CameraFactsBeforeARun, ListingNamesTheCameraAStartWouldUseAndOpensNone) {
    const CameraDevice usb = liveTestCamera("usb", "USB Camera");
    const CameraDevice builtIn = liveTestCamera("builtin", "Integrated Camera", 320, 240, CameraKind::builtInWideAngle);
    // In the last row the built-in camera is listed first, so naming the USB one shows that the
    // stored preference decides and not the order.
    const struct {
        const char* what;
        std::vector<CameraDevice> cameras;
        QString preferred;
        std::optional<QString> named;
    } table[] = {
        {"no camera", {}, {}, std::nullopt},
        {"one camera", {usb}, {}, QStringLiteral("USB Camera")},
        {"the preferred one of two", {builtIn, usb}, QStringLiteral("usb"), QStringLiteral("USB Camera")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        auto discovery = std::make_shared<FakeCameraDiscovery>(row.cameras);
        auto settings = std::make_shared<InMemoryCameraSettingsStore>();
        settings->setPreferredCameraID(row.preferred);
        CaptureCore::Dependencies dependencies;
        dependencies.discovery = discovery;
        dependencies.access = std::make_shared<FakeDeviceAccess>(true);
        dependencies.settings = settings;
        CaptureCore core(std::move(dependencies));
        // Both spies are attached before discovery starts, so no signal can slip past them.
        QSignalSpy statuses(&core, &CaptureCore::statusChanged);
        QSignalSpy listed(&core, &CaptureCore::availableDevicesChanged);

        core.discoverDevices();
        // The listing runs off the main thread, so its result has to be waited for. The signal is
        // expected even in the row without cameras, where the list stays empty.
        ASSERT_TRUE(spinUntil([&] { return listed.size() == 1; }, 5s));

        EXPECT_EQ(core.availableDevices().size(), row.cameras.size());
        const std::optional<CameraDevice> expected = core.expectedDevice();
        // Comparing optionals covers both outcomes: no expected device matches nullopt, and a
        // missing device in a row with a name fails without being dereferenced.
        EXPECT_EQ(expected ? std::optional(expected->localizedName) : std::nullopt, row.named);
        // The expected device is only a forecast of what a start would use; device() must stay
        // empty until a camera really runs.
        EXPECT_FALSE(core.device()) << "no camera was opened";
        EXPECT_EQ(core.status().kind(), CaptureStatus::Kind::idle);
        EXPECT_EQ(statuses.size(), 0) << "listing is not a search the user sees";
        // Listing on the main thread would hold up the interface for as long as it took.
        EXPECT_FALSE(discovery->listedOnMainThread());
    }
}

}  // namespace
