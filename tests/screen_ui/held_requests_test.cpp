// Requests the screen tab cannot serve at once are never dropped without a
// word: a press that comes while a finished recording is being saved (and
// that save waits for the user's answer to the Photos question) is held,
// says why it waits, and acts once the answer is in. The first recording
// kept in the fallback folder, because the Pictures folder cannot take it,
// says where that folder is, once.
#include "screen_tab_rig.h"
#include "support/spin_until.h"

#include "core/url_commands.h"
#include "platform/files/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

class HeldRequestsTest : public ::testing::Test, public ScreenTabRig {
protected:
    // Records, stops, and waits until the save of the movie asks the Photos
    // question, which stays open.
    void stopIntoTheQuestion() {
        photos.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::notDetermined;
        photos.holdsQuestions = true;
        record();
        controller->toggle();
        ASSERT_TRUE(spinUntil([this] { return library.isAskingForAccess(); }, std::chrono::seconds(30)));
        ASSERT_TRUE(photos.hasOpenQuestion());
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_TRUE(controller->isBusy()) << "the movie is being saved";
    }

    // Between the cases of a table: no recording left running, no question
    // held, nothing asked.
    void stopForTheNextCase() {
        photos.holdsQuestions = false;
        if (recorder.isRecording()) {
            streams->pushFrames(3, 30);
            controller->toggle();
            settle();
        }
        ASSERT_FALSE(recorder.isRecording());
        photos.prompts.clear();
    }
};

TEST_F(HeldRequestsTest, APressWhileThePhotosQuestionIsOpenWaitsSaysWhyAndActsOnTheAnswer) {
    struct Case {
        const char* name;
        std::function<void(HeldRequestsTest&)> press;
        QString waiting;
        bool picksARegion;
    };
    const std::vector<Case> cases{
        {"the URL command record-screen",
         [](HeldRequestsTest& test) {
             URLCommands(test.commands).handle(QUrl(QStringLiteral("orlune://record-screen")));
         },
         QStringLiteral("The new recording starts once the Photos question is answered."), false},
        {"the start/stop hot key",
         [](HeldRequestsTest& test) { test.commands.post(AppNotification::orluneToggleRecording); },
         QStringLiteral("The new recording starts once the Photos question is answered."), false},
        {"the record-a-region hot key",
         [](HeldRequestsTest& test) { test.commands.post(AppNotification::orluneRecordRegion); },
         QStringLiteral("You can draw the region once the Photos question is answered."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeController();
        controller->observeCommands(commands);
        stopIntoTheQuestion();
        const std::size_t startsBefore = streams->requests.size();

        // Pressed three times while the question is open: held once, not dropped.
        for (int press = 0; press < 3; ++press) c.press(*this);
        EXPECT_TRUE(controller->hasHeldRequest());
        EXPECT_EQ(controller->message(), c.waiting) << "the tab says why nothing happens yet";
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_TRUE(picker->picks.empty());

        std::optional<GalleryItem> card;
        const QMetaObject::Connection shown = QObject::connect(
            controller.get(), &ScreenTabController::justRecordedChanged,
            [&card](const std::optional<GalleryItem>& item) {
                if (item && !card) card = item;
            });
        const int publishedBefore = publications;
        photos.answerQuestion();
        if (c.picksARegion) {
            ASSERT_TRUE(spinUntil([this] { return !picker->picks.empty(); }, std::chrono::seconds(30)));
            EXPECT_EQ(picker->picks.size(), 1u) << "one pick for the presses held";
            picker->finish(std::nullopt);
        } else {
            ASSERT_TRUE(spinUntil([this] { return recorder.isRecording() && !controller->isBusy(); },
                                  std::chrono::seconds(30)));
            EXPECT_EQ(streams->requests.size(), startsBefore + 1) << "one start for the presses held";
            EXPECT_EQ(controller->message(), QStringLiteral("Saved to Photos"))
                << "the held start keeps what the save said, which the user has not read yet";
        }
        EXPECT_FALSE(controller->hasHeldRequest());
        QObject::disconnect(shown);
        EXPECT_EQ(publications, publishedBefore + 1) << "the movie was saved and counted";
        ASSERT_TRUE(card) << "the saved movie is shown as ever";
        EXPECT_TRUE(QFileInfo::exists(card->url));
        EXPECT_EQ(photos.prompts.size(), 1u) << "the question was asked once";

        stopForTheNextCase();
    }
}

// A recording that ended by itself (the disk filled up, the stream ended)
// says so at once, while its save waits for the Photos question, in front of
// a held press's wait, and beside where the movie went once it is saved.
TEST_F(HeldRequestsTest, ANoteOnARecordingThatEndedByItselfIsSaidWhileThePhotosQuestionIsOpenAndKept) {
    const struct Case {
        const char* name;
        std::function<void(ScreenRecorder&, const CapturedAsset&)> end;
        QString note;
    } cases[] = {
        {"the disk filled up",
         [](ScreenRecorder& recorder, const CapturedAsset& movie) {
             Q_EMIT recorder.cutShort(ScreenRecorderError::cutShort(ScreenRecorderError::diskFull(), 2), movie);
         },
         QStringLiteral("The disk is full. The recording was saved up to 0:02.")},
        {"the stream ended",
         [](ScreenRecorder& recorder, const CapturedAsset& movie) {
             Q_EMIT recorder.stoppedByItself(QStringLiteral("The window went away."), movie);
         },
         QStringLiteral("The recording stopped by itself.")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeController();
        photos.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::notDetermined;
        photos.holdsQuestions = true;
        const CapturedAsset movie = writeMovie(QStringLiteral("Orlune-170000000%1.mov").arg(++index));
        c.end(recorder, movie);
        ASSERT_TRUE(spinUntil([this] { return library.isAskingForAccess(); }, std::chrono::seconds(30)));
        EXPECT_EQ(controller->message(), c.note) << "said while the question is open";

        controller->toggle();
        ASSERT_TRUE(controller->hasHeldRequest());
        EXPECT_EQ(controller->message(),
                  c.note + QStringLiteral(" The new recording starts once the Photos question is answered."));

        std::optional<GalleryItem> card;
        const QMetaObject::Connection shown = QObject::connect(
            controller.get(), &ScreenTabController::justRecordedChanged,
            [&card](const std::optional<GalleryItem>& item) {
                if (item && !card) card = item;
            });
        photos.answerQuestion();
        ASSERT_TRUE(spinUntil([this] { return recorder.isRecording() && !controller->isBusy(); },
                              std::chrono::seconds(30)));
        QObject::disconnect(shown);
        EXPECT_EQ(controller->message(), c.note + QStringLiteral(" Saved to Photos"))
            << "the note stays beside where the movie went";
        ASSERT_TRUE(card) << "the saved movie is shown as ever";
        EXPECT_EQ(QFileInfo(card->url).fileName(), QFileInfo(movie.url).fileName());

        ASSERT_TRUE(recorder.isRecording());
        stopForTheNextCase();
    }
}

TEST_F(HeldRequestsTest, APressWhileAStartIsUnderWayIsStillIgnored) {
    controller->toggle();
    ASSERT_TRUE(controller->isBusy());
    controller->toggle();
    controller->recordRegion();
    EXPECT_FALSE(controller->hasHeldRequest()) << "a double press on start does not stop what it started";
    settle();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(picker->picks.empty());
}

TEST_F(HeldRequestsTest, ThePressHeldIsForgottenWithTheTab) {
    controller->observeCommands(commands);
    stopIntoTheQuestion();
    commands.post(AppNotification::orluneToggleRecording);
    ASSERT_TRUE(controller->hasHeldRequest());
    controller.reset();
    photos.answerQuestion();
    ASSERT_TRUE(spinUntil([this] { return !library.isAskingForAccess(); }));
    library.waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(recorder.isRecording()) << "a tab that went away starts nothing";
}

TEST_F(HeldRequestsTest, TheFirstRecordingKeptInTheFallbackFolderSaysWhereOnce) {
    // A plain file where the Pictures folder should be: nothing can be made in it.
    ASSERT_TRUE(QDir(QDir::homePath() + QStringLiteral("/Pictures")).removeRecursively());
    QFile pictures(QDir::homePath() + QStringLiteral("/Pictures"));
    ASSERT_TRUE(pictures.open(QIODevice::WriteOnly));
    pictures.close();
    const QString fallback = XdgPaths::appData() + QStringLiteral("/Captures");
    makeController();
    ASSERT_EQ(QDir::cleanPath(recorder.recordingDirectory), fallback);

    struct Step {
        const char* name;
        QString message;
    };
    const std::vector<Step> steps{
        {"the first", QStringLiteral("The Pictures folder cannot be written to, so captures now go to ") + fallback},
        {"the second", QStringLiteral("Saved to your captures folder")},
    };
    qsizetype kept = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        record();
        controller->toggle();
        settle();
        EXPECT_EQ(controller->message(), step.message);
        EXPECT_EQ(QDir(fallback).entryList({QStringLiteral("Orlune-*.mov")}, QDir::Files).size(), ++kept)
            << "the movie lies in the fallback folder";
    }
    // A new tab (the user came back to it) does not say it again either.
    makeController();
    Q_EMIT recorder.stoppedByItself(QStringLiteral("The window closed."),
                                    writeMovie(QStringLiteral("Orlune-1700000001.mov")));
    ASSERT_TRUE(spinUntil([this] { return !controller->isBusy() && controller->message(); }));
    EXPECT_EQ(controller->message(), QStringLiteral("The recording stopped by itself. Saved to your captures folder"));
}

}  // namespace
