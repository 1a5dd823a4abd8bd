// The screenshot engine over a fake screen and a fake picker: what is
// written, copied, announced, saved to Photos and listed, and in what order.
#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "library/photo_library.h"
#include "screen/screenshot.h"
#include "screen/scrolling_capturing.h"
#include "screen/shot_examining.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/fakes/fake_region_picker.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Runs the real Screenshot engine against fakes and checks the files, signals, clipboard and
// notifications that come out. The fixture hands the engine a picker, a scrolling capture and an
// insight, and keeps raw pointers so that a test can answer a pick or read the recorded calls.
// Shots complete later, from the event loop, so a test calls take(), answers the picker where one
// opens, and spins until a file is announced or a fake has recorded something. Where nothing is to
// happen, a test first waits for some other sign, or lets pending events run, before it checks for
// silence. PNGs are really written, so tests that depend on a folder's contents clear or block it
// themselves.
class FakeScrolling final : public ScrollingCapturing {
public:
    void begin(const QRectF& region, uint32_t displayID) override {
        calls.append(QStringLiteral("begin"));
        began = {region, displayID};
    }
    void leaveOut(const QRectF& covered) override { leftOut = covered; }
    void leaveOutWhereShown(std::function<PanelLook()>, qreal) override {}
    void stop() override { calls.append(QStringLiteral("stop")); }
    bool leavesPartOut() const override { return leftOut.has_value(); }
    // Returns what the test put in stitched, and nothing until then, so finishScrolling() can be
    // tried both without a picture and with one. The value stays in place after the call.
    std::optional<QImage> finish() override { return stitched; }
    void cancel() override { calls.append(QStringLiteral("cancel")); }
    int frameCount() const override { return 0; }
    QImage stitchedImage() const override { return stitched.value_or(QImage()); }
    ScrollHint hint() const override { return ScrollHint::none; }
    // Empty until begin() has run. Neither stop() nor cancel() resets it.
    std::optional<uint32_t> displayID() const override {
        return began ? std::optional<uint32_t>(began->second) : std::nullopt;
    }

    // Holds begin, stop and cancel in the order they came. The other calls leave no trace here, so
    // an exact comparison of this list is about those three alone.
    QStringList calls;
    std::optional<std::pair<QRectF, uint32_t>> began;
    std::optional<QImage> stitched;
    std::optional<QRectF> leftOut;
};

class FakeInsight final : public ShotExamining {
public:
    const QList<ShotFinding>& findings() const override { return findings_; }
    void clearFindings() override { calls.append(QStringLiteral("clear")); }
    // Notes the shot's id and the picture's size, and reports no findings, so findings() stays
    // empty unless a test fills findings_ itself.
    void examine(const QUuid& shotID, const QImage& image, const QRegion&) override {
        calls.append(QStringLiteral("examine"));
        examined.push_back({shotID, image.size()});
    }
    bool addToCalendar(const QDateTime&, const QString&) override { return false; }
    QList<ShotFinding> findings_;
    QStringList calls;
    std::vector<std::pair<QUuid, QSize>> examined;
};

class ScreenshotEngineTest : public ::testing::Test {
protected:
    // Each raw pointer is taken before its unique_ptr is moved into the engine, which owns the
    // fake from then on; the pointers hold as long as the engine keeps these three. The clipboard
    // belongs to the whole process, so it is reset here to a known text, and a test can tell an
    // untouched clipboard by it.
    ScreenshotEngineTest() {
        auto picker = std::make_unique<FakeRegionPicker>();
        picker_ = picker.get();
        engine_.setPicker(std::move(picker));
        auto scrolling = std::make_unique<FakeScrolling>();
        scrolling_ = scrolling.get();
        engine_.setScrolling(std::move(scrolling));
        auto insight = std::make_unique<FakeInsight>();
        insight_ = insight.get();
        engine_.setInsight(std::move(insight));
        QObject::connect(&engine_, &Screenshot::saved, [this](const QString& file) { saved_.append(file); });
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    uint32_t display() const { return screen_.monitors.front().number; }

    // Satisfied by at least this many files, counted since saved_ was last cleared. A test that
    // takes shots in a loop must clear saved_ before each one, or an earlier file ends the wait at
    // once.
    bool waitForSaved(qsizetype count) {
        return spinUntil([&] { return saved_.size() >= count; });
    }

    // Members are built in this order and destroyed in reverse, so the time scale is in force
    // before the engine exists and until after it is gone.
    ScopedTimeScale time_{0.05};
    const AppPreferences::DesktopScheme desktop_ = [] { return ColorScheme::light; };
    AppPreferences preferences_{desktop_};
    FakeScreenCaptureService screen_;
    FakeDesktopNotifications notifications_;
    // Built from the three members above it, which therefore have to be declared first.
    Screenshot engine_{preferences_, screen_, notifications_};
    FakeRegionPicker* picker_ = nullptr;
    FakeScrolling* scrolling_ = nullptr;
    FakeInsight* insight_ = nullptr;
    QStringList saved_;
};

TEST_F(ScreenshotEngineTest, AFifthDeliveryDropsTheOldestAndTheNewestIsLast) {
    for (int i = 0; i < 5; ++i) engine_.take(Screenshot::Shape::display);
    ASSERT_TRUE(waitForSaved(5));
    // The files and the examinations are waited for separately, since the announcement of the
    // fifth file does not by itself show that the fifth examination has been asked for.
    ASSERT_TRUE(spinUntil([&] { return insight_->examined.size() == 5; }));
    ASSERT_EQ(engine_.shots().size(), 4);
    EXPECT_EQ(engine_.shots().last().url, saved_.last());
    // Five files have the indices 0 to 4 and four shots stay listed, so the oldest one left is
    // index 1.
    EXPECT_EQ(engine_.shots().first().url, saved_.at(1));
    // Every PNG was announced once, each under its own name (several within one second).
    EXPECT_EQ(QSet<QString>(saved_.begin(), saved_.end()).size(), 5);
    // The list includes the file of the shot that was dropped: leaving the list does not delete
    // the PNG.
    for (const QString& file : saved_) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();

    // Set up after the five deliveries, so it counts just the dismissals: none for a shot that is
    // not listed, one for a shot that is.
    QSignalSpy changed(&engine_, &Screenshot::shotsChanged);
    const Screenshot::Shot unlisted{QUuid::createUuid(), QStringLiteral("/nowhere.png"), {}, {}};
    engine_.dismiss(unlisted);
    EXPECT_EQ(engine_.shots().size(), 4);
    EXPECT_EQ(changed.count(), 0);
    // A copy, because dismiss() takes the entry out of the list and its id is still compared
    // afterwards.
    const Screenshot::Shot oldest = engine_.shots().first();
    engine_.dismiss(oldest);
    ASSERT_EQ(engine_.shots().size(), 3);
    EXPECT_NE(engine_.shots().first().id, oldest.id);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ScreenshotEngineTest, TheInsightIsClearedThenExaminesTheShotByItsId) {
    engine_.take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return !insight_->examined.empty(); }));
    // The exact list also rules out a second examination, or a clearing after it, for a single
    // shot.
    EXPECT_EQ(insight_->calls, (QStringList{QStringLiteral("clear"), QStringLiteral("examine")}));
    EXPECT_EQ(insight_->examined.front().first, engine_.shots().last().id);
}

TEST_F(ScreenshotEngineTest, TheClipboardGetsTheImageOnlyAfterTheFileExistsAndOnlyWithTheSettingOn) {
    for (const bool copies : {false, true}) {
        preferences_.setScreenshotCopiesToClipboard(copies);
        saved_.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Has three states: empty while no image has reached the clipboard, otherwise whether a
        // PNG was in the folder at that moment.
        std::optional<bool> fileExistedWhenCopied;
        const auto connection = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] {
            const QDir folder(preferences_.screenshotDirectory());
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (data && data->hasImage()) {
                fileExistedWhenCopied = !folder.entryList({QStringLiteral("Orlune Screenshot*.png")}).isEmpty();
            }
        });
        engine_.take(Screenshot::Shape::display);
        ASSERT_TRUE(waitForSaved(1));
        // The handler refers to fileExistedWhenCopied, which ends with this turn of the loop. Left
        // connected, it would be called by the setText() of the next turn and write to a dead
        // variable.
        QObject::disconnect(connection);
        if (copies) {
            ASSERT_TRUE(fileExistedWhenCopied.has_value());
            EXPECT_TRUE(*fileExistedWhenCopied);
            EXPECT_EQ(QGuiApplication::clipboard()->image().size(), engine_.shots().last().image.size());
        } else {
            EXPECT_FALSE(fileExistedWhenCopied.has_value());
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        }
        // The turn with the setting off writes a PNG too. Left in the folder, it would make the
        // listing non-empty in the next turn even if the image were copied before its own file was
        // written.
        QDir(preferences_.screenshotDirectory()).removeRecursively();
    }
}

TEST_F(ScreenshotEngineTest, PhotosGetTheShotOnlyWithTheSettingOnAndASaverSet) {
    FakePhotosBackend backend;
    PhotoLibrary library(backend);
    QSignalSpy savedToPhotos(&library, &PhotoLibrary::lastSavedChanged);
    const struct {
        bool setting;
        bool saverSet;
        bool expected;
    } table[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& row : table) {
        preferences_.setScreenshotsGoToPhotos(row.setting);
        engine_.photos = row.saverSet ? &library : nullptr;
        saved_.clear();
        savedToPhotos.clear();
        engine_.take(Screenshot::Shape::display);
        ASSERT_TRUE(waitForSaved(1));
        if (row.expected) {
            ASSERT_TRUE(spinUntil([&] { return savedToPhotos.count() > 0; }));
            EXPECT_EQ(library.lastSavedPath(), saved_.front());
        } else {
            // An absence cannot be waited for, so the library finishes its work and the queued
            // events are delivered first; a save started by mistake would then be in the count.
            library.waitForIdle();
            QCoreApplication::processEvents();
            EXPECT_EQ(savedToPhotos.count(), 0) << row.setting << row.saverSet;
        }
    }
    // The library is a local and the engine outlives it, so the engine has to let go of it before
    // the test returns.
    engine_.photos = nullptr;
    library.waitForIdle();
}

TEST_F(ScreenshotEngineTest, AScreenshotFolderThatIsAFileSendsTheShotToTheCapturesFolder) {
    const QString blocked = QDir::home().filePath(QStringLiteral("not-a-folder"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    preferences_.setScreenshotPath(blocked);
    engine_.take(Screenshot::Shape::display);
    ASSERT_TRUE(waitForSaved(1));
    EXPECT_EQ(QFileInfo(saved_.front()).absolutePath(), CaptureFileNaming::outputDirectory());
    // Stepping down from the chosen folder to this one is silent, unlike a write that fails
    // everywhere.
    EXPECT_TRUE(notifications_.summaries.isEmpty());
}

TEST_F(ScreenshotEngineTest, AFailedWriteLeavesNoClipboardNoHookNoShotAndTellsTheUser) {
    preferences_.setScreenshotCopiesToClipboard(true);
    // Every folder a shot could go to is a file.
    const auto makeFile = [](const QString& path) {
        // Opening for writing creates a file but no missing parent folders, and it fails where a
        // folder already stands, hence the two steps before it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QDir(path).removeRecursively();
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    const QString pictures = CaptureFileNaming::outputDirectory();
    ASSERT_TRUE(makeFile(pictures));
    ASSERT_TRUE(makeFile(CaptureFileNaming::fallbackOutputDirectory()));
    const QString blocked = QDir::home().filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(makeFile(blocked));
    preferences_.setScreenshotPath(blocked);

    engine_.take(Screenshot::Shape::display);
    // No file is ever announced here, so the notification is the sign that the attempt is over.
    ASSERT_TRUE(spinUntil([&] { return !notifications_.summaries.isEmpty(); }));
    EXPECT_EQ(notifications_.summaries, QStringList{QStringLiteral("The screenshot could not be saved.")});
    EXPECT_TRUE(saved_.isEmpty());
    EXPECT_TRUE(engine_.shots().isEmpty());
    // Copying is switched on, so the old text shows that the failed write stopped the copy.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(ScreenshotEngineTest, ARegionIsCutFromItsStillOrCapturedLive) {
    QImage still(DisplayMap::nativeGeometry(QGuiApplication::primaryScreen()).size(), QImage::Format_ARGB32);
    still.fill(Qt::magenta);
    const struct {
        const char* name;
        QRectF rect;
        bool withStill;
        std::optional<QRect> liveGrab;  // the pixels grabbed live, when any
        // An empty size marks the row that must yield no shot.
        QSize shot;
    } table[] = {
        {"cut from the still", QRectF(10, 20, 30, 40), true, std::nullopt, QSize(30, 40)},
        {"no still: live", QRectF(10, 20, 30, 40), false, QRect(10, 20, 30, 40), QSize(30, 40)},
        {"empty crop: live", QRectF(10, 20, 0, 40), true, std::nullopt, QSize()},
        {"past the display's edge: live, clipped", QRectF(still.width() - 10, 20, 30, 40), false,
         QRect(still.width() - 10, 20, 10, 40), QSize(10, 40)},
    };
    for (const auto& row : table) {
        screen_.forgetGrabs();
        saved_.clear();
        // The counter runs on through the rows, so each row compares against its own starting
        // value.
        const int requestsBefore = screen_.contentRequests;
        engine_.take(Screenshot::Shape::region);
        ASSERT_EQ(picker_->picks.size(), 1u) << row.name;
        EXPECT_TRUE(picker_->picks.front().frozen);
        EXPECT_FALSE(picker_->picks.front().confirm.isExplicit());
        // Emptied so that the next row again expects exactly one pick.
        picker_->picks.clear();
        picker_->finish(RegionPicking::Selection{row.rect, display(), row.withStill ? std::optional(still) : std::nullopt});
        if (row.shot.isEmpty()) {
            // An empty crop goes live (one listing for the crop, one for the
            // capture), and live there is nothing left to grab: no shot.
            ASSERT_TRUE(spinUntil([&] { return screen_.contentRequests == requestsBefore + 2; })) << row.name;
            QCoreApplication::processEvents();
            EXPECT_TRUE(screen_.grabs().empty()) << row.name;
            EXPECT_TRUE(saved_.isEmpty()) << row.name;
            continue;
        }
        ASSERT_TRUE(waitForSaved(1)) << row.name;
        EXPECT_EQ(engine_.shots().last().image.size(), row.shot) << row.name;
        if (row.liveGrab) {
            ASSERT_EQ(screen_.grabs().size(), 1u) << row.name;
            EXPECT_EQ(screen_.grabs().front().pixels, row.liveGrab) << row.name;
        } else {
            EXPECT_TRUE(screen_.grabs().empty()) << row.name;
        }
    }
}

TEST_F(ScreenshotEngineTest, ACancelledPickDoesNothingAndAPickUnderWayIgnoresAnother) {
    preferences_.setFreezesScreenForRegion(false);
    engine_.take(Screenshot::Shape::region);
    engine_.take(Screenshot::Shape::scrolling);
    // The picker was asked once: the scrolling request came while the region pick was open and was
    // dropped, not queued.
    ASSERT_EQ(picker_->picks.size(), 1u);
    EXPECT_FALSE(picker_->picks.front().frozen);
    picker_->finish(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine_.isTakingScrollingShot()) << "the ignored scrolling pick keeps no panel away";
    EXPECT_EQ(screen_.contentRequests, 0);
    EXPECT_TRUE(screen_.grabs().empty());
    EXPECT_TRUE(engine_.shots().isEmpty());
}

TEST_F(ScreenshotEngineTest, AScrollingPickBeginsTheCaptureThenShowsTheBar) {
    QStringList order;
    std::optional<QRectF> barRegion;
    QObject::connect(&engine_, &Screenshot::scrollingBegan, [&](const QRectF& region) {
        // Copies the calls made up to the signal. Had the bar been announced first, the copy would
        // lack "begin" and order would hold "bar" alone.
        order = scrolling_->calls;
        order.append(QStringLiteral("bar"));
        barRegion = region;
    });
    engine_.take(Screenshot::Shape::scrolling);
    ASSERT_EQ(picker_->picks.size(), 1u);
    EXPECT_FALSE(picker_->picks.front().frozen);
    EXPECT_EQ(picker_->picks.front().confirm, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Start")));
    // The half pixel in the width shows that the region reaches both the capture and the bar
    // unrounded.
    const QRectF region(40, 50, 300.5, 200);
    QSignalSpy taking(&engine_, &Screenshot::takingScrollingShotChanged);
    picker_->finish(RegionPicking::Selection{region, display(), std::nullopt});
    // Has to be checked before the event loop runs again, because the capture begins from there.
    EXPECT_TRUE(scrolling_->calls.isEmpty()) << "waits for the overlay to leave";
    EXPECT_TRUE(engine_.isTakingScrollingShot()) << "our other panels leave with the overlay";
    ASSERT_TRUE(spinUntil([&] { return barRegion.has_value(); }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("begin"), QStringLiteral("bar")}));
    EXPECT_EQ(*barRegion, region);
    ASSERT_TRUE(scrolling_->began);
    EXPECT_EQ(scrolling_->began->first, region);
    EXPECT_EQ(scrolling_->began->second, display());

    // Done delivers the stitched picture like any shot; nothing stitched, nothing.
    engine_.finishScrolling();
    QCoreApplication::processEvents();
    EXPECT_TRUE(saved_.isEmpty());
    EXPECT_FALSE(engine_.isTakingScrollingShot());
    // One change to on at the pick and one to off at finishScrolling().
    EXPECT_EQ(taking.size(), 2);
    QImage tall(300, 900, QImage::Format_ARGB32);
    tall.fill(Qt::yellow);
    scrolling_->stitched = tall;
    engine_.finishScrolling();
    ASSERT_TRUE(waitForSaved(1));
    EXPECT_EQ(QImage(saved_.front()).size(), tall.size());
}

TEST_F(ScreenshotEngineTest, AWindowShotTakesTheFrontmostWindowAtItsOwnPixels) {
    ShareableWindow window;
    window.windowID = 77;
    window.title = QStringLiteral("Report");
    window.applicationName = QStringLiteral("Writer");
    window.pixels = QRect(100, 100, 333, 222);
    window.frame = QRectF(window.pixels);
    window.onScreen = true;
    ShareableWindow small = window;
    small.windowID = 78;
    small.pixels = QRect(0, 0, 100, 100);
    small.frame = QRectF(small.pixels);
    // The expected window, 77, is second in the list, and the two differ just in id and rectangle,
    // so a wrong choice shows as id 78 and a picture of 100 by 100.
    screen_.windows = {small, window};
    engine_.take(Screenshot::Shape::window);
    ASSERT_TRUE(waitForSaved(1));
    EXPECT_EQ(screen_.windowGrabs(), std::vector<uint32_t>{77});
    EXPECT_EQ(QImage(saved_.front()).size(), QSize(333, 222));
}

TEST_F(ScreenshotEngineTest, AWindowShotWhereTheDesktopPicksTheWindowTakesItsPicture) {
    screen_.windowsListed = false;
    screen_.windowsPicked = true;
    engine_.take(Screenshot::Shape::window);
    ASSERT_TRUE(waitForSaved(1));
    // With no list to choose from, the grab is asked for with window id 0 and the picture's size
    // comes from the window picked.
    EXPECT_EQ(screen_.windowGrabs(), std::vector<uint32_t>{0});
    EXPECT_EQ(QImage(saved_.front()).size(), FakeScreenCaptureService::kPickedWindow);
    EXPECT_TRUE(notifications_.summaries.isEmpty());
}

TEST_F(ScreenshotEngineTest, AWindowShotWhereNoWindowsAreListedSaysItNeedsX11) {
    screen_.windowsListed = false;
    engine_.take(Screenshot::Shape::window);
    ASSERT_TRUE(spinUntil([&] { return !notifications_.summaries.isEmpty(); }));
    EXPECT_EQ(notifications_.summaries, QStringList{QString::fromLatin1(Screenshot::kNotTakenTitle)});
    EXPECT_EQ(notifications_.bodies, QStringList{QStringLiteral("Window screenshots need an X11 session.")});
    // The refusal comes before any window grab is tried.
    EXPECT_TRUE(screen_.windowGrabs().empty());
    EXPECT_TRUE(saved_.isEmpty());
}

TEST_F(ScreenshotEngineTest, AServiceThatFailsEndsTheShotSilently) {
    screen_.failing = true;
    for (const auto shape : {Screenshot::Shape::display, Screenshot::Shape::window}) engine_.take(shape);
    // The two content requests, one per shape, are the one trace these shots leave, so they serve
    // as the sign that both got as far as the failing service.
    ASSERT_TRUE(spinUntil([&] { return screen_.contentRequests == 2; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(saved_.isEmpty());
    EXPECT_TRUE(engine_.shots().isEmpty());
    EXPECT_TRUE(notifications_.summaries.isEmpty());
}

}  // namespace
