// What became of a screenshot, told where the preview card would appear when
// no notification service answers: a shot nothing could write, with the
// system's reason, and a shot the chosen folder refused, with where it went.
#include "panels_rig.h"
#include "core/capture_file_naming.h"
#include "screen_ui/preview_window_controller.h"
#include "screen_ui/shot_notice_card.h"
#include "screen_ui/shot_preview.h"
#include "support/file_size_limit.h"
#include "support/refusing_folder.h"
#include "support/widget_pictures.h"
#include "support/quiet_period.h"
#include "ui/sheets/floating_panel.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

class ShotNoticeTest : public ::testing::Test {
protected:
    ShotNoticeTest() {
        // The notice stays until the test takes it away.
        rig_.preferences.setPreviewSeconds(0);
        controller_.build();
    }

    PreviewWindowController::Hooks hooks() {
        PreviewWindowController::Hooks hooks;
        hooks.pointer = [] { return QPoint(100, 100); };
        return hooks;
    }

    ShotNoticeCard* notice() { return controller_.layer()->notice(); }

    ScopedTimeScale time_{1};
    PanelsRig rig_;
    PreviewWindowController controller_{rig_.engine, rig_.preferences, hooks()};
};

TEST_F(ShotNoticeTest, ANoticeNoServiceShowedTakesTheCardsPlace) {
    const struct {
        const char* name;
        bool serviceAnswers;
        bool folderRefuses;  // else nothing can be written at all
        QString summary;
        qsizetype shotsListed;
    } rows[] = {
        {"unwritten, no service", false, false, QStringLiteral("The screenshot could not be saved."), 0},
        {"unwritten, service", true, false, QStringLiteral("The screenshot could not be saved."), 0},
        {"refused, no service", false, true, QStringLiteral("Screenshot saved in the captures folder"), 1},
        {"refused, service", true, true, QStringLiteral("Screenshot saved in the captures folder"), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const Screenshot::Shot& shot : rig_.engine.shots()) rig_.engine.dismiss(shot);
        rig_.notifications.summaries.clear();
        rig_.notifications.bodies.clear();
        rig_.notifications.serviceAnswers = row.serviceAnswers;

        RefusingFolder refusing;
        ASSERT_FALSE(refusing.reason().isEmpty());
        rig_.preferences.setScreenshotPath(row.folderRefuses ? refusing.path() : QString());
        {
            // Files of this process cannot grow past a few bytes: no PNG can be written anywhere.
            std::optional<FileSizeLimit> full;
            if (!row.folderRefuses) full.emplace(64);
            rig_.engine.take(Screenshot::Shape::display);
            ASSERT_TRUE(spinUntil([&] { return !rig_.notifications.summaries.isEmpty(); }));
        }
        EXPECT_EQ(rig_.notifications.summaries, QStringList{row.summary});
        const QString body = rig_.notifications.bodies.value(0);
        if (row.folderRefuses) {
            EXPECT_TRUE(body.contains(refusing.reason())) << body.toStdString();
            EXPECT_TRUE(body.contains(CaptureFileNaming::outputDirectory())) << body.toStdString();
        } else {
            EXPECT_EQ(body, QStringLiteral("The screenshot could not be written: File too large."));
        }
        ASSERT_TRUE(spinUntil([&] { return rig_.engine.shots().size() == row.shotsListed; }));

        if (row.serviceAnswers) {
            EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(200), [&] { return notice() != nullptr; }));
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return notice() != nullptr && controller_.panel()->isVisible(); }));
        EXPECT_EQ(notice()->summary(), row.summary);
        EXPECT_EQ(notice()->body(), body);
        EXPECT_TRUE(keepWidgetPicture(*controller_.panel(), QStringLiteral("durability"),
                                      QStringLiteral("shot-notice-%1.png").arg(row.shotsListed)));
        // On top, where the newest card sits.
        const QList<ShotPreview*> cards = controller_.layer()->cards();
        if (!cards.isEmpty()) {
            EXPECT_EQ(notice()->pos(), cards.last()->home().toPoint());
        }

        // A click puts it away; with no shot listed the panel goes too.
        QTest::mouseClick(notice(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return notice() == nullptr; }));
        EXPECT_EQ(controller_.panel()->isVisible(), row.shotsListed > 0);
    }
}

TEST_F(ShotNoticeTest, ANoticeLeavesAfterThePreviewTime) {
    TimeScale::setFactor(0.01);  // the fixture's scale restores the factor
    rig_.preferences.setPreviewSeconds(5);
    rig_.notifications.serviceAnswers = false;
    {
        const FileSizeLimit full(64);
        rig_.engine.take(Screenshot::Shape::display);
        ASSERT_TRUE(spinUntil([&] { return notice() != nullptr; }));
    }
    EXPECT_TRUE(notice()->countdownRunning());
    EXPECT_TRUE(spinUntil([&] { return notice() == nullptr && !controller_.panel()->isVisible(); }));
}

}  // namespace
