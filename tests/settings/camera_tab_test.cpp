// The Camera tab: mirroring, the two motion modes, where captures go and the
// camera's limits, following the models live.
#include "camera/stream/capture_core.h"
#include "core/capture_file_naming.h"
#include "settings/camera_tab.h"
#include "settings/settings_row.h"
#include "settings/unavailable_section.h"
#include "settings_tab_rig.h"
#include "support/fakes/fake_camera_discovery.h"
#include "support/fakes/fake_opener.h"
#include "support/spin_until.h"
#include "ui/controls/choice_capsule.h"
#include "ui/controls/reveal_note.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QUrl>

#include <chrono>

namespace {

using Destination = PhotoLibrary::Destination;

class CameraTabTest : public SettingsTabRig {
protected:
    // Builds the screen on first use, so a test can set the models beforehand or start straight
    // with a row. The tab is found anew by object name on each call, so no pointer to it is kept.
    CameraTab& tab() {
        if (!screen_) screen(SettingsTab::camera);
        return *find<CameraTab>(QStringLiteral("cameraTab"));
    }
    // Reads the labels in the order the row holds its chips, so the comparisons check order as
    // well as wording.
    QStringList chipTexts(const QString& title) {
        QStringList texts;
        for (const QAbstractButton* chip : tab().row(title)->chips()) texts << chip->text();
        return texts;
    }
};

TEST_F(CameraTabTest, TheGroupsComeInOrderWithTheirFootnotes) {
    screen(SettingsTab::camera);
    QStringList captions;
    for (const QLabel* label : screen_->column()->findChildren<QLabel*>(QStringLiteral("sectionCaption")))
        captions << label->text();
    EXPECT_EQ(captions, (QStringList{"CAPTURE", "MIRRORING", "MODES", "STORAGE"}));
    const auto notes = screen_->column()->findChildren<QLabel*>(QStringLiteral("footnote"));
    // Stops the test on a wrong count, since notes[2] below would otherwise read past the end of a
    // shorter list.
    ASSERT_EQ(notes.size(), 3) << "the Capture card has none";
    EXPECT_TRUE(notes[0]->text().startsWith(QStringLiteral("These are separate on purpose.")));
    EXPECT_TRUE(notes[2]->text().contains(QStringLiteral("Other people on this computer")));
}

TEST_F(CameraTabTest, TheMirrorSwitchesWriteTheState) {
    for (const QString& title : {QStringLiteral("Mirror preview"), QStringLiteral("Mirror saved files")}) {
        const bool preview = title == QStringLiteral("Mirror preview");
        // Reads the one setting that belongs to this title; a switch wired to the other setting
        // would leave the value read here unchanged and fail the check.
        const auto read = [this, preview] {
            return preview ? models_.state.mirrorPreview() : models_.state.mirrorCaptures();
        };
        const bool before = read();
        QTest::mouseClick(tab().row(title)->switchButton(), Qt::LeftButton);
        EXPECT_EQ(read(), !before) << title.toStdString();
        // Written to the state rather than clicked, which checks the other direction: the switch
        // must follow a change it did not make. It also restores the starting value.
        preview ? models_.state.setMirrorPreview(before) : models_.state.setMirrorCaptures(before);
        EXPECT_EQ(tab().row(title)->switchButton()->isChecked(), before) << title.toStdString();
    }
}

TEST_F(CameraTabTest, TheModeChipsReadTimesAndAStrideOutsideLightsNone) {
    EXPECT_EQ(chipTexts("Time Lapse speed"), (QStringList{"5×", "15×", "30×", "60×"}));
    EXPECT_EQ(chipTexts("Slo-Mo factor"), (QStringList{"2×", "4×", "8×"}));
    // 45 is not one of the four strides offered, so the selection is -1 although the state holds
    // it. Chip 1 then stores 15, and a factor of 8 selects index 2 of 2×, 4× and 8×.
    models_.state.setTimeLapseStride(45);
    EXPECT_EQ(tab().row("Time Lapse speed")->choices()->selected(), -1);
    QTest::mouseClick(tab().row("Time Lapse speed")->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(models_.state.timeLapseStride(), 15);
    models_.state.setSloMoFactor(8);
    EXPECT_EQ(tab().row("Slo-Mo factor")->choices()->selected(), 2);
}

TEST_F(CameraTabTest, FrameRatesReadAsTheirWholePart) {
    // The fraction is cut off rather than rounded, so 29.97 gives 29 and not 30. Negative rates
    // and NaN give 0; NaN needs a case of its own because converting it to an integer is undefined
    // in C++.
    const std::vector<std::pair<double, qint64>> cases{
        {29.97, 29}, {0, 0}, {60, 60}, {-5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [rate, whole] : cases) EXPECT_EQ(CameraTab::wholeFrameRate(rate), whole) << rate;
    EXPECT_EQ(UnavailableSection::highSpeedReason(29.97), QStringLiteral("This camera records at 29 fps."));
}

// Before the camera has run its rate is not known: a dash, never "0 fps".
TEST_F(CameraTabTest, AnUnknownFrameRateReadsAsADash) {
    // Zero and NaN both stand for an unknown rate and must give the dash in the reason and in the
    // footnote alike.
    const struct {
        double rate;
        QString reason;
        QString footnoteRate;
    } cases[] = {
        {0, QStringLiteral("\u2014"), QStringLiteral("at \u2014 fps")},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("\u2014"), QStringLiteral("at \u2014 fps")},
        {30, QStringLiteral("This camera records at 30 fps."), QStringLiteral("at 30 fps")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(UnavailableSection::highSpeedReason(row.rate), row.reason);
        const QString footnote = CameraTab::modesFootnote(row.rate);
        EXPECT_TRUE(footnote.contains(row.footnoteRate)) << footnote.toStdString();
        // The leading space matters: without it the text "30 fps" would match and the last case
        // would fail.
        EXPECT_FALSE(footnote.contains(QStringLiteral(" 0 fps"))) << footnote.toStdString();
    }
}

TEST_F(CameraTabTest, SavesToNamesTheLastDestinationAndTheButtonOpensItsFolder) {
    EXPECT_EQ(tab().row("Saves to")->valueText(), QStringLiteral("\u2014")) << "nothing saved since launch";
    // With nothing saved yet the button goes to the output directory, though the row above still
    // shows a dash.
    QTest::mouseClick(tab().row("Show captures folder")->rowButton(), Qt::LeftButton);
    ASSERT_EQ(shownFolders_.size(), 1);
    EXPECT_EQ(shownFolders_.last(), CaptureFileNaming::outputDirectory());

    // The path has a space and a letter outside ASCII, so percent-encoding that leaked out of a
    // file URL would show up as a changed string.
    EXPECT_EQ(CameraTab::savesTo(Destination::folder(QStringLiteral("/a b/ü"))), QStringLiteral("/a b/ü"));
    EXPECT_EQ(CameraTab::captureFolder(Destination::folder(QStringLiteral("/a b/ü"))), QStringLiteral("/a b/ü"));
    EXPECT_EQ(QUrl::fromLocalFile(QStringLiteral("/a b/ü")).toLocalFile(), QStringLiteral("/a b/ü"));

    // A capture the photo library may not take goes to the fallback folder.
    models_.photosBackend.answer = PhotosAuthorization::denied;
    // A real file with some bytes is written, and closed before save() so that its content is
    // flushed when the library takes it up.
    const QString file = QDir(CaptureFileNaming::outputDirectory()).filePath(QStringLiteral("Orlune-1.jpg"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("jpeg");
    written.close();
    models_.library.save(CapturedAsset::make(file, CapturedAsset::Kind::still, CaptureMode::photo));
    // The save finishes later, so the new destination is waited for before the row and the button
    // are compared with it.
    ASSERT_TRUE(spinUntil([this] { return models_.library.destination().kind() == Destination::Kind::folder; }));
    const QString folder = models_.library.destination().folderPath();
    EXPECT_EQ(tab().row("Saves to")->valueText(), folder);
    QTest::mouseClick(tab().row("Show captures folder")->rowButton(), Qt::LeftButton);
    EXPECT_EQ(shownFolders_.last(), folder);

    // Once the library takes captures, the button goes back to the captures folder.
    models_.photosBackend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::authorized;
    // The backend's add-only status was changed after the denial, so this save meets a permission
    // granted in between.
    models_.library.save(CapturedAsset::make(file, CapturedAsset::Kind::still, CaptureMode::photo));
    ASSERT_TRUE(spinUntil([this] { return models_.library.destination() == Destination::photosLibrary(); }));
    EXPECT_EQ(tab().row("Saves to")->valueText(), QStringLiteral("Photos \u203A Tamsel"));
    QTest::mouseClick(tab().row("Show captures folder")->rowButton(), Qt::LeftButton);
    EXPECT_EQ(shownFolders_.last(), CaptureFileNaming::outputDirectory());
    EXPECT_TRUE(opened_.isEmpty()) << "a folder goes to the file manager, not to the opener of pages";
}

// No file manager on the bus and an opener that fails as xdg-open does with
// nothing to open folders: the line under the button says at once that the
// folder is opening, then where it is; an opener that opens leaves nothing.
TEST_F(CameraTabTest, ShowCapturesFolderSaysWhereTheFolderIsWhenNothingOpensIt) {
    desktopFileManager_ = true;
    const QString folder = CaptureFileNaming::outputDirectory();
    // Looked up on each call because the note is not assumed to exist before the first click; a
    // null result is caught by the assertion after it.
    const auto note = [this] { return tab().findChild<RevealNote*>(QStringLiteral("revealNote")); };
    {
        // The braces end this opener's life before the second one is made, so the two fakes do not
        // overlap.
        const FakeOpener opener(FakeOpener::Outcome::fails);
        QTest::mouseClick(tab().row("Show captures folder")->rowButton(), Qt::LeftButton);
        ASSERT_NE(note(), nullptr);
        EXPECT_TRUE(note()->isVisible()) << "told at once";
        EXPECT_EQ(note()->text(), RevealNote::openingText(folder));
        // The failure text replaces the opening text later, so the wait is on its wording; the
        // folder must still be named in it.
        ASSERT_TRUE(spinUntil([&] { return note()->text().contains(QStringLiteral("no method available")); },
                              std::chrono::seconds(30)));
        EXPECT_TRUE(note()->text().contains(folder)) << note()->text().toStdString();
        EXPECT_TRUE(note()->isVisible());
        // The opener is handed a file URL, not a bare path, and exactly once.
        EXPECT_EQ(opener.opened(), QStringList{QUrl::fromLocalFile(folder).toString()});
    }
    const FakeOpener opener;
    QTest::mouseClick(tab().row("Show captures folder")->rowButton(), Qt::LeftButton);
    // The note may still be on screen from the failed attempt, so waiting for it to hide shows
    // that a successful opening clears the old message too.
    ASSERT_TRUE(spinUntil([&] { return !note()->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(opener.opened(), QStringList{QUrl::fromLocalFile(folder).toString()});
}

// A camera of the test's own: the footnote and the High-speed row follow it.
TEST_F(CameraTabTest, TheFrameRateTextsFollowACameraChange) {
    auto discovery = std::make_shared<FakeCameraDiscovery>();
    CameraDevice slow = liveTestCamera(QStringLiteral("slow"), QStringLiteral("Slow Camera"));
    // 30000/1001 is about 29.97 frames a second, which the texts cut to 29; the other camera's
    // 60/1 gives a whole 60.
    slow.formats = {{QStringLiteral("video/x-raw"), 320, 240, 30000, 1001}};
    const CameraDevice fast = [] {
        CameraDevice camera = liveTestCamera(QStringLiteral("fast"), QStringLiteral("Fast Camera"));
        camera.formats = {{QStringLiteral("video/x-raw"), 320, 240, 60, 1}};
        return camera;
    }();
    discovery->setCameras({slow, fast});
    CaptureCore::Dependencies dependencies;
    dependencies.discovery = discovery;
    dependencies.access = std::make_shared<FakeDeviceAccess>();
    CaptureCore camera(std::move(dependencies));

    // This tab and the section below are declared after the core they follow, so they are
    // destroyed before it.
    CameraTab tabOfItsOwn({models_.state, models_.preferences, camera, models_.library}, {});
    UnavailableSection limits(camera);
    const auto footnote = [&tabOfItsOwn] { return tabOfItsOwn.modesNote()->text(); };
    const auto highSpeed = [&limits] { return limits.rows().at(1)->valueText(); };
    // Before the camera has run its rate is not known: a dash.
    EXPECT_TRUE(footnote().contains(QStringLiteral("captures at \u2014 fps."))) << footnote().toStdString();
    EXPECT_EQ(highSpeed(), QStringLiteral("\u2014"));
    EXPECT_EQ(limits.rows().at(0)->valueText(), QStringLiteral("This camera has no flash."));

    camera.select(slow);
    // Any positive rate will do here, as the rate starts unknown. The second wait has to ask for
    // 60 exactly, because the slow camera's rate already satisfies a test for more than zero.
    ASSERT_TRUE(spinUntil([&camera] { return camera.capabilities().maxFrameRate > 0; }, std::chrono::seconds(10)));
    EXPECT_TRUE(footnote().contains(QStringLiteral("captures at 29 fps."))) << footnote().toStdString();
    EXPECT_EQ(highSpeed(), QStringLiteral("This camera records at 29 fps."));
    camera.select(fast);
    ASSERT_TRUE(spinUntil([&camera] { return camera.capabilities().maxFrameRate == 60; }, std::chrono::seconds(10)));
    EXPECT_TRUE(footnote().contains(QStringLiteral("captures at 60 fps."))) << footnote().toStdString();
    EXPECT_EQ(highSpeed(), QStringLiteral("This camera records at 60 fps."));
    // Capture is stopped before the locals go, so no stream is left running while the two views
    // are torn down.
    camera.stop();
}

}  // namespace
