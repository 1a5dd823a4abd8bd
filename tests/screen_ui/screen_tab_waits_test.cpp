// The screen tab while the recorder waits: it shows its starting state as
// soon as a start is asked for, and a movie kept in spite of a stream that
// would not stop is saved, counted and shown with the warning beside it.
#include "screen_tab_rig.h"
#include "screen_ui/screen_screen.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"
#include "support/widget_pictures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

namespace {

// Joins the test framework's fixture with the rig, so each test starts with its own recorder,
// gallery, profiles and fakes.
class ScreenTabWaitsTest : public ::testing::Test, public ScreenTabRig {};

TEST_F(ScreenTabWaitsTest, AMovieKeptAfterAStreamThatWouldNotStopIsSavedCountedAndShownWithTheWarning) {
    struct Case {
        const char* name;
        PhotosAuthorization access;
        QString message;
    };
    const std::vector<Case> cases{
        {"with Photos access", PhotosAuthorization::authorized,
         "The recording was saved, but the screen stream did not close cleanly. Saved to Photos"},
        {"without", PhotosAuthorization::denied,
         "The recording was saved, but the screen stream did not close cleanly. Saved to your captures folder"},
    };
    // Both cases share one fixture, so the video count and the publications are compared with
    // their values from just before the recording, not with fixed numbers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeController();
        // The access decides only the end of the message, Photos or the captures folder;
        // everything else checked below is the same for both.
        photos.status[PhotosAccessLevel::addOnly] = c.access;
        const qint64 videosBefore = profiles.current()->stats.videoCount;
        const int publishedBefore = publications;
        record();
        // Set after record() has returned, so the start goes through as usual and the failure is
        // met by the stop that toggle() asks for.
        streams->stopFailure = QStringLiteral("The screen stream did not stop.");
        controller->toggle();
        settle();
        // Cleared so that the next case does not begin with the failure still in place.
        streams->stopFailure.reset();

        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(controller->message(), c.message);
        EXPECT_EQ(profiles.current()->stats.videoCount, videosBefore + 1) << "counted";
        EXPECT_EQ(publications, publishedBefore + 1) << "published";
        // An assertion that ends the test, because the lines after it dereference the optional.
        ASSERT_TRUE(controller->justRecorded()) << "the card shows it";
        EXPECT_TRUE(QFileInfo::exists(controller->justRecorded()->url));
        EXPECT_TRUE(gallery.items().contains(*controller->justRecorded()));
    }
}

// Holds the stream's start on the recorder's thread until opened.
struct HeldStart {
    // Runs on the recorder's thread. It reports its arrival, then waits; waiting gives up the
    // mutex, so the test can still call hasArrived and release. The predicate covers both a
    // spurious wake-up and a release that came first, in which case it returns at once.
    void hold() {
        std::unique_lock lock(mutex);
        arrived = true;
        released.wait(lock, [this] { return open; });
    }
    void release() {
        {
            // The flag changes under the mutex, so a thread between testing it and going to sleep
            // cannot miss the wake-up. The inner scope ends before the notification, so the woken
            // thread finds the mutex free.
            std::lock_guard lock(mutex);
            open = true;
        }
        released.notify_all();
    }
    bool hasArrived() {
        std::lock_guard lock(mutex);
        return arrived;
    }
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    bool arrived = false;
};

TEST_F(ScreenTabWaitsTest, TheTabShowsItsStartingStateWhileTheStreamStarts) {
    ScreenScreen::Hooks hooks;
    hooks.picker = [] { return std::make_unique<FakeRegionPicker>(); };
    hooks.nativeDialogs = false;
    FakeScreenCaptureService capture;
    QWidget window;
    // The window is the tab's parent and deletes it. It is declared after the hooks' capture
    // service, so the tab is gone before the service it refers to.
    auto* tab = new ScreenScreen({recorder, gallery, library, state, thumbnails, profiles, preferences, commands, hygiene,
                                  capture},
                                 std::move(hooks), &window);
    window.resize(760, 1000);
    tab->resize(window.size());
    window.show();
    const auto* title = tab->findChild<QLabel*>(QStringLiteral("recordTitle"));
    ASSERT_NE(title, nullptr);
    // The displays arrive some time after the tab is built, so the press waits until the recorder
    // knows at least one.
    ASSERT_TRUE(spinUntil([&] { return !recorder.availableDisplays().empty(); }));
    EXPECT_EQ(title->text(), QStringLiteral("Start recording"));

    HeldStart held;
    // The stream's start now blocks until release, which keeps the starting state open for as long
    // as the checks need. The lambda refers to a local, so it is taken off again at the end of the
    // test.
    streams->duringStart = [&] { held.hold(); };
    QTest::mouseClick(tab->findChild<QAbstractButton*>(QStringLiteral("recordRow")), Qt::LeftButton);
    // The click returned with the stream still starting: the tab says so at once.
    EXPECT_EQ(title->text(), QStringLiteral("Starting…"));
    EXPECT_TRUE(tab->controller().isBusy());
    ASSERT_TRUE(spinUntil([&] { return held.hasArrived(); }));
    // Lets updates already queued for the main thread run, so the title is shown to survive them
    // and not just the moment of the click.
    QCoreApplication::processEvents();
    EXPECT_EQ(title->text(), QStringLiteral("Starting…"));
    EXPECT_TRUE(keepWidgetPicture(window, QStringLiteral("screen"), QStringLiteral("screen-tab-starting.png")));

    // A second press while starting starts nothing more.
    QTest::mouseClick(tab->findChild<QAbstractButton*>(QStringLiteral("recordRow")), Qt::LeftButton);
    // Released only after the second press, so that press surely falls within the start. The
    // single request counted below shows that it neither queued another start nor ran one later.
    held.release();
    ASSERT_TRUE(spinUntil([&] { return recorder.isRecording(); }));
    EXPECT_EQ(title->text(), QStringLiteral("Stop recording"));
    EXPECT_EQ(streams->requests.size(), 1u);
    streams->duringStart = nullptr;
}

}  // namespace
