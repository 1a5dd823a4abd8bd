// What shots leave behind once their cards are gone and the reader's quiet
// time has passed: no reader's helper process, and none of the pictures (made
// on the writer, copied on the reading thread) in the C library's books. A
// picture kept by some holder stays among its mapped blocks; pictures that
// landed in a thread's heap grow that heap, which the library then keeps.
#include "core/app_preferences.h"
#include "screen/capture_insight.h"
#include "screen/screenshot.h"
#include "support/child_processes.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"

#include <QDir>

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <memory>

namespace {

using namespace std::chrono_literals;

// AddressSanitizer hands out memory from an allocator of its own and keeps
// freed blocks in quarantine: the C library's books then say nothing about
// the pictures, so a sanitized build checks only that the helper is gone.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLibraryAllocates = false;
#else
constexpr bool kLibraryAllocates = true;
#endif

// What the C library holds for the process: its heaps' sizes (every thread's
// arena) and the blocks it mapped one by one.
struct AllocatorBooks {
    std::size_t heaps = 0;
    std::size_t mappedBlocks = 0;

    static AllocatorBooks now() {
        const struct mallinfo2 info = mallinfo2();
        return {info.arena, info.hblkhd};
    }
};

TEST(ScreenshotMemory, ShotsLeaveNoPictureAndNoReaderBehindOnceTheQuietTimeHasPassed) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    ASSERT_TRUE(QDir().mkpath(preferences.screenshotDirectory()));
    FakeScreenCaptureService screen;
    FakeDesktopNotifications notifications;
    Screenshot engine(preferences, screen, notifications);
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto rests = std::make_shared<std::atomic<int>>(0);
    CaptureInsight::Hooks hooks = CaptureInsight::systemHooks();
    hooks.reader = [read = hooks.reader, reads](const QImage& image) {
        QString text = read(image);
        ++*reads;
        return text;
    };
    hooks.rest = [rest = hooks.rest, rests] {
        rest();
        ++*rests;
    };
    hooks.quietTime = 300ms;
    engine.setInsight(std::make_unique<CaptureInsight>(std::move(hooks)));
    int saved = 0;
    QObject::connect(&engine, &Screenshot::saved, [&saved] { ++saved; });

    const QSize screenSize = screen.monitors.front().pixels.size();
    const auto pictureBytes = static_cast<std::size_t>(screenSize.width()) * screenSize.height() * 4;
    ASSERT_GE(pictureBytes, std::size_t{1920} * 1080 * 4) << "the screen is too small to tell a picture apart";
    const AllocatorBooks before = AllocatorBooks::now();

    // Shot after shot, each read (a slow shot may let the quiet time end the
    // helper in between, and the next reading start another), then the cards
    // taken away.
    constexpr int kShots = 6;
    for (int shot = 1; shot <= kShots; ++shot) {
        engine.take(Screenshot::Shape::display);
        ASSERT_TRUE(spinUntil([&] { return saved == shot && reads->load() == shot; }, 60s)) << "shot " << shot;
    }
    ASSERT_FALSE(runningChildrenNamed("orlune-reader").isEmpty()) << "the reader read without its helper";
    // The listed shots' pictures are blocks of their own, which go back to
    // the system as they are freed.
    ASSERT_EQ(engine.shots().size(), 4);
    if (kLibraryAllocates) {
        EXPECT_GE(AllocatorBooks::now().mappedBlocks, before.mappedBlocks + 4 * pictureBytes)
            << "the listed pictures are in the heaps";
    }
    // The quiet time starts once the last reading's findings are in; no rest has followed it yet.
    const int restsBefore = rests->load();
    for (const Screenshot::Shot& shot : QList<Screenshot::Shot>(engine.shots())) engine.dismiss(shot);
    ASSERT_TRUE(engine.shots().isEmpty());

    ASSERT_TRUE(spinUntil([&] { return rests->load() > restsBefore; }, 60s)) << "the reader never rested";
    EXPECT_TRUE(runningChildrenNamed("orlune-reader").isEmpty()) << "the helper outlived the quiet time";
    if (!kLibraryAllocates) return;
    const AllocatorBooks after = AllocatorBooks::now();
    EXPECT_LT(after.mappedBlocks, before.mappedBlocks + pictureBytes)
        << "a picture is still held: " << (after.mappedBlocks - before.mappedBlocks) << " bytes of mapped blocks more";
    // The heaps take the small things a shot needs (names, the PNG encoder's
    // state), far from a picture.
    EXPECT_LT(after.heaps, before.heaps + pictureBytes / 4)
        << "pictures went into the heaps, which kept them: " << (after.heaps - before.heaps) << " bytes more";
}

}  // namespace
