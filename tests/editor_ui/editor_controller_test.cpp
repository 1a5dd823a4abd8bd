/*
 * Drives the editor's controller over fake engines and reads the outcome from its state: the
 * recipe, the message, the working flag and the request to close. A table runs short sequences of
 * actions, each row on a fresh fake that is arranged before the controller opens on it. Two more
 * tests count the renders behind a run of recipe changes, and let a clip save finish after its
 * controller has been destroyed. Work lands through the thread pool and the event loop, so
 * outcomes are checked after settling or spinning.
 */
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "editor_ui/editor_controller.h"
#include "editor_ui/editor_state.h"
#include "fake_editing.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The editor's actions without a window: each drives the controller over
// stand-in engines, and the state tells what it did. Time runs at once, so a
// successful save has already asked the window to close.
class EditorControllerTest : public ::testing::Test {
protected:
    // Returns a controller whose loading has already landed, so what a test sees afterwards comes
    // from its own actions. The engines are built from whatever fake_ points to at this moment;
    // replacing fake_ later does not reach a controller already open.
    std::unique_ptr<EditorController> open(bool clip) {
        const GalleryItem item{clip ? QStringLiteral("/captures/Orlune-7.mov") : QStringLiteral("/captures/Orlune-7.jpg"),
                               {}, clip, 1};
        auto controller = std::make_unique<EditorController>(item, app_, FakeEditing::engines(fake_));
        controller->load();
        settle();
        return controller;
    }

    // Lets every render finish and land.
    static void settle() {
        // One round may not be enough: an event handled here can start new work on the pool, which
        // the next round waits for and delivers.
        for (int round = 0; round < 3; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    }

    void TearDown() override {
        settle();
        // Qt holds back deferred deletes when events are processed outside a running event loop,
        // so they are asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared first, so it is in place before the other members are built and goes after them.
    ScopedTimeScale time_{0};
    OrluneState app_;
    std::shared_ptr<FakeEditing> fake_ = FakeEditing::make();
};

TEST_F(EditorControllerTest, ActionsGiveTheirRecipeMessageAndWorkingFlag) {
    struct Case {
        const char* name;
        bool clip = false;
        std::function<void(FakeEditing&)> arrange = [](FakeEditing&) {};
        std::function<void(EditorController&, FakeEditing&)> act;
        // A row that leaves this out makes no claim about the recipe, whereas an omitted message
        // means the state must hold none.
        std::function<void(const ImageAdjustments&)> expectRecipe = [](const ImageAdjustments&) {};
        std::optional<QString> message = std::nullopt;
        bool working = false;
        bool dismissed = false;  // the window was asked to close
    };
    // Must outlive the rows, whose lambdas capture it by reference. The same error is fed to the
    // fake and asked for its sentence, so the expected message cannot drift from the wording.
    const EditorError diskFull = EditorError::writeFailed(QStringLiteral("No space left on device"));
    const auto neutral = [](const ImageAdjustments& recipe) { EXPECT_EQ(recipe, ImageAdjustments{}); };
    const std::vector<Case> cases{
        {.name = "crop 3:2 on a portrait photo",
         .arrange = [](FakeEditing& fake) { fake.photoSize = QSize(3000, 4000); },
         .act = [](EditorController& c, FakeEditing&) { c.applyCrop(AspectPreset::Kind::threeTwo); },
         .expectRecipe =
             [](const ImageAdjustments& recipe) {
                 // The full width, two thirds of it as height, in the middle.
                 ASSERT_TRUE(recipe.crop);
                 EXPECT_DOUBLE_EQ(recipe.crop->x, 0);
                 EXPECT_DOUBLE_EQ(recipe.crop->width, 1);
                 // Crop values are fractions of the photo: 3000 / 1.5 is 2000 pixels of height,
                 // 0.5 of the 4000, which leaves 0.25 above and below.
                 EXPECT_NEAR(recipe.crop->height, 3000.0 / 1.5 / 4000.0, 1e-9);
                 EXPECT_NEAR(recipe.crop->y, (1 - 3000.0 / 1.5 / 4000.0) / 2, 1e-9);
             }},
        {.name = "crop Free",
         .act =
             [](EditorController& c, FakeEditing&) {
                 // Squared first, so that Free has a crop to take away.
                 c.applyCrop(AspectPreset::Kind::square);
                 c.applyCrop(AspectPreset::Kind::free);
             },
         .expectRecipe = [](const ImageAdjustments& recipe) { EXPECT_FALSE(recipe.crop); }},
        {.name = "turn back and forth",
         .act =
             [](EditorController& c, FakeEditing&) {
                 // Quarter turns add up with their sign: 1 + 1 - 1 leaves one.
                 c.turn(1);
                 c.turn(1);
                 c.turn(-1);
             },
         .expectRecipe = [](const ImageAdjustments& recipe) { EXPECT_EQ(recipe.rotationQuarters, 1); }},
        {.name = "Auto",
         .act = [](EditorController& c, FakeEditing&) { c.runAutoEnhance(); },
         .expectRecipe =
             [](const ImageAdjustments& recipe) {
                 EXPECT_FLOAT_EQ(recipe.exposure, 0.5F);
                 EXPECT_FLOAT_EQ(recipe.contrast, 1.2F);
             }},
        {.name = "Auto on a photo that cannot be analysed",
         .arrange = [](FakeEditing& fake) { fake.enhanced.reset(); },
         .act = [](EditorController& c, FakeEditing&) { c.runAutoEnhance(); },
         .expectRecipe = neutral,
         .message = QStringLiteral("This image could not be analysed.")},
        {.name = "reset after Auto, a crop and a turn",
         .act =
             [](EditorController& c, FakeEditing&) {
                 // Each step touches a different part of the recipe, and the neutral check
                 // compares the whole of it, so a part that reset missed would show.
                 c.runAutoEnhance();
                 c.applyCrop(AspectPreset::Kind::square);
                 c.turn(1);
                 c.reset();
             },
         .expectRecipe = neutral},
        {.name = "save a photo",
         .act = [](EditorController& c, FakeEditing&) { c.save(); },
         .message = QStringLiteral("Saved Orlune-1.heic"),
         .dismissed = true},
        {.name = "a failed save shows its sentence and stops working",
         .arrange = [&](FakeEditing& fake) { fake.photoSaved = std::unexpected(diskFull); },
         .act = [](EditorController& c, FakeEditing&) { c.save(); },
         .message = diskFull.errorDescription()},
        {.name = "a clip save still running",
         .clip = true,
         .act = [](EditorController& c, FakeEditing&) { c.save(); },
         .working = true},
        {.name = "a failed clip save",
         .clip = true,
         .act =
             [&](EditorController& c, FakeEditing& fake) {
                 // The save has to have queued its job by the time it returns, since back() needs
                 // an entry in the list.
                 c.save();
                 fake.exports.back().finish(std::unexpected(diskFull));
             },
         .message = diskFull.errorDescription()},
        {.name = "a clean-up that ends",
         .clip = true,
         .act =
             [](EditorController& c, FakeEditing& fake) {
                 c.runCleanup();
                 fake.cleanUps.back().finish(QStringLiteral("/tmp/cleaned.mov"));
             },
         .message = QStringLiteral("Audio cleaned. Play it back to compare.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each row keeps jobs and arranged failures from leaking into the next. It
        // is arranged before open(), because loading already consults the engines.
        fake_ = FakeEditing::make();
        c.arrange(*fake_);
        const std::unique_ptr<EditorController> controller = open(c.clip);
        bool dismissed = false;
        // Connected after loading and before the action, so only a dismissal that follows the
        // action is counted.
        QObject::connect(&controller->state(), &EditorState::dismiss, controller.get(), [&dismissed] { dismissed = true; });
        c.act(*controller, *fake_);
        settle();
        const EditorState& state = controller->state();
        c.expectRecipe(state.adjustments());
        EXPECT_EQ(state.message(), c.message);
        EXPECT_EQ(state.isWorking(), c.working);
        EXPECT_EQ(dismissed, c.dismissed);
        // Ends the jobs a row left running, such as the clip save that is still working. Jobs
        // already finished are skipped, as a promise can be finished only once.
        for (const FakeEditing::Job& job : fake_->exports)
            if (!job.promise->future().isFinished()) job.finish(QStringLiteral("/captures/done.mov"));
    }
}

// Every change of the recipe asks for one render, whichever action made it.
TEST_F(EditorControllerTest, EachRecipeChangeRendersOnceAndTheNewestPictureStays) {
    const std::unique_ptr<EditorController> controller = open(false);
    // Opening renders too, so the count is taken from here.
    const int opened = fake_->previews;
    controller->turn(1);
    controller->applyCrop(AspectPreset::Kind::square);
    // Starts from the recipe as it stands, so the turn and the crop survive and only the exposure
    // differs.
    ImageAdjustments brighter = controller->state().adjustments();
    brighter.exposure = 1;
    controller->state().setAdjustments(brighter);
    settle();
    EXPECT_EQ(fake_->previews, opened + 3);
    // Stops here if there is no preview, since the next check dereferences it. The turn alone
    // would give 1050 × 1400, so that older render landing last would show in the size.
    ASSERT_TRUE(controller->state().preview());
    // Square, turned: 1050 on each side of a 1400 × 1050 photo.
    EXPECT_EQ(controller->state().preview()->size(), QSize(1050, 1050));
}

// A save still running when the window and its controller go finishes in the
// shared state and refreshes the gallery.
TEST_F(EditorControllerTest, ASaveOutlivesTheController) {
    std::unique_ptr<EditorController> controller = open(true);
    controller->save();
    ASSERT_EQ(fake_->exports.size(), 1U);
    // Destroys the controller while the job is open; the fake still holds the job, so it can be
    // finished afterwards.
    controller.reset();
    fake_->exports.back().finish(QStringLiteral("/captures/Orlune-8.mov"));
    EXPECT_TRUE(spinUntil([&] { return fake_->refreshes == 1; }));
}

}  // namespace
