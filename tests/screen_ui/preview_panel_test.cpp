// The preview panel and its cards, offscreen: placement, the stack kept by
// shot id, the countdown, the confirmations and the insight chip.
#include "panels_rig.h"
#include "screen_ui/insight_chip.h"
#include "screen_ui/preview_window_controller.h"
#include "screen_ui/shot_panel_geometry.h"
#include "screen_ui/shot_preview.h"
#include "support/quiet_period.h"
#include "support/widget_pictures.h"
#include "ui/sheets/floating_panel.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include "ui/controls/capsule_button.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Follows shots from the engine's list to the cards of the preview layer and back, as clicks on
// cards pin, dismiss, copy or save them. The first fixture runs the whole chain: the engine lists
// a shot, the controller shows the panel with a card for it, and the hooks record what was
// revealed or opened. Cards appear and go some time after the list changes, so tests wait for the
// card count before they touch a card. A second fixture drives a single card without engine or
// controller, to time its countdown and confirmation, and the chip tests reuse the first one.
class PreviewPanelTest : public ::testing::Test {
protected:
    PreviewPanelTest() {
        // Cards stay until the test takes them away: with no time scale a countdown would end at once.
        rig_.preferences.setPreviewSeconds(0);
        // No shot has been taken yet, so the panel starts hidden.
        controller_.build();
    }

    // Called while controller_ is being initialised, before the members declared below it exist.
    // The hooks may therefore capture `this`, but nothing here may read or change those members
    // until a hook is called.
    PreviewWindowController::Hooks hooks() {
        PreviewWindowController::Hooks hooks;
        hooks.pointer = [] { return QPoint(100, 100); };
        hooks.cards.reveal = [this](const QString& file) {
            revealed_.append(file);
            // The future is already finished and carries the answer as it stands at the click, so
            // a test must set revealAnswer_ before it clicks Save.
            return QtFuture::makeReadyFuture(revealAnswer_);
        };
        hooks.cards.open = [this](const QUrl& url) { opened_.append(url); };
        return hooks;
    }

    ShotPreviewLayer& layer() { return *controller_.layer(); }

    ScopedTimeScale time_{0};
    PanelsRig rig_;
    PreviewWindowController controller_{rig_.engine, rig_.preferences, hooks()};
    QStringList revealed_;
    // Default-constructed it means success; assigning std::unexpected turns it into a failure.
    FileManagerReveal::Shown revealAnswer_;  // what the file manager answers
    QList<QUrl> opened_;
};

TEST_F(PreviewPanelTest, ThePanelShowsAtTheCornerWhileShotsAreListedAndHidesWhenTheListEmpties) {
    FloatingPanel* panel = controller_.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(400, 320));

    // takeShots() returns once the engine lists the shots; the panel follows on its own, hence the
    // second wait.
    ASSERT_TRUE(rig_.takeShots(2));
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    const QRect visible = QGuiApplication::screenAt(QPoint(100, 100))->availableGeometry();
    // Placed on the screen that holds the pointer from the hooks, (100, 100), within the area left
    // free by docks and bars.
    EXPECT_EQ(panel->pos(), ShotPanelGeometry::previewOrigin(PreviewCorner::bottomRight, QSizeF(400, 320),
                                                             QRectF(visible))
                                .toPoint());
    ASSERT_EQ(layer().cards().size(), 2);

    // Each card keeps its own state while others go.
    ShotPreview* older = layer().cards().first();
    // Hovering serves as a mark here: a card built anew for the same shot would come up without
    // it.
    older->setHovering(true);
    // Shots and cards both run from oldest to newest, so last() is the newer shot and the card
    // held above must stay.
    rig_.engine.dismiss(rig_.engine.shots().last());
    ASSERT_TRUE(spinUntil([&] { return layer().cards().size() == 1; }));
    EXPECT_EQ(layer().cards().first(), older);
    EXPECT_TRUE(older->isHovering());

    rig_.engine.dismiss(rig_.engine.shots().first());
    EXPECT_TRUE(spinUntil([&] { return !panel->isVisible(); }));

    // The next shot shows it again, placed anew at the corner now chosen.
    rig_.preferences.setPreviewCorner(PreviewCorner::topLeft);
    ASSERT_TRUE(rig_.takeShots(1));
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    // The corner is read when the panel is shown again, and topLeft means a margin of 18 on both
    // sides.
    EXPECT_EQ(panel->pos(), visible.topLeft() + QPoint(18, 18));
}

TEST_F(PreviewPanelTest, PinningAndDismissingGoThroughTheEngine) {
    ASSERT_TRUE(rig_.takeShots(2));
    ASSERT_TRUE(spinUntil([&] { return layer().cards().size() == 2; }));

    // With nobody listening the pin still takes the shot off the list.
    ShotPreview* newest = layer().cards().last();
    // The pin button is there only while the card is hovered, so the click needs this first.
    newest->setHovering(true);
    QTest::mouseClick(newest, Qt::LeftButton, {}, newest->controlRect(ShotPreview::Control::pin).center().toPoint());
    // Checked without a wait: the shot leaves the list within the click itself, though its card
    // may go later.
    ASSERT_EQ(rig_.engine.shots().size(), 1);

    // A listener gets the shot first.
    QList<QUuid> pinned;
    // `pinned` is a local held by reference and the connection lasts as long as the engine, so no
    // pin may be requested after the test body ends.
    QObject::connect(&rig_.engine, &Screenshot::pinRequested, [&](const Screenshot::Shot& shot) {
        pinned.append(shot.id);
        EXPECT_EQ(rig_.engine.shots().size(), 1) << "pinned before it leaves the list";
    });
    // Until the first card has gone, last() could still return it instead of the card of the
    // remaining shot.
    ASSERT_TRUE(spinUntil([&] { return layer().cards().size() == 1; }));
    ShotPreview* last = layer().cards().last();
    // Copied before the click, since the card may not outlive its shot.
    const QUuid id = last->shot().id;
    last->setHovering(true);
    QTest::mouseClick(last, Qt::LeftButton, {}, last->controlRect(ShotPreview::Control::pin).center().toPoint());
    EXPECT_EQ(pinned, QList<QUuid>{id});
    EXPECT_TRUE(rig_.engine.shots().isEmpty());

    // Dismissing a shot no longer listed changes nothing.
    ASSERT_TRUE(rig_.takeShots(1));
    const QList<Screenshot::Shot> before = rig_.engine.shots();
    // A made-up shot gets a fresh id, so it matches nothing in the engine's list.
    rig_.engine.dismiss(PanelsRig::madeUpShot(QSize(10, 10)));
    EXPECT_EQ(rig_.engine.shots(), before);
}

TEST_F(PreviewPanelTest, CopyPutsThePictureOnTheClipboardAndSaveRevealsTheFile) {
    ASSERT_TRUE(rig_.takeShots(1));
    ASSERT_TRUE(spinUntil([&] { return layer().cards().size() == 1; }));
    ShotPreview* card = layer().cards().first();
    card->setHovering(true);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->controlRect(ShotPreview::Control::copy).center().toPoint());
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), rig_.engine.shots().first().image.size());
    EXPECT_TRUE(card->isCopied() || !card->isHovering());
    // The confirmation covers the buttons, so Save can be clicked only once it has gone.
    ASSERT_TRUE(spinUntil([&] { return !card->isCopied(); }));
    QTest::mouseClick(card, Qt::LeftButton, {}, card->controlRect(ShotPreview::Control::save).center().toPoint());
    EXPECT_EQ(revealed_, QStringList{rig_.engine.shots().first().url});
    const ScopedTimeScale watch(1);  // the fixture's scale 0 would make the watch below no watch at all
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(200), [&] { return layer().notice() != nullptr; }))
        << "a file the file manager showed needs no notice";
}

// Save's file that nothing shows: the notice on top says where it is, and
// the panel stays up for it once the shot's card has left.
TEST_F(PreviewPanelTest, SaveThatNothingShowsIsToldOnTheNotice) {
    const FileManagerError failure{QStringLiteral("/somewhere/Tamsel"), QStringLiteral("xdg-open: no method available")};
    // Set before the click, because the hook copies the answer when it is called.
    revealAnswer_ = std::unexpected(failure);
    ASSERT_TRUE(rig_.takeShots(1));
    ASSERT_TRUE(spinUntil([&] { return layer().cards().size() == 1; }));
    ShotPreview* card = layer().cards().first();
    card->setHovering(true);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->controlRect(ShotPreview::Control::save).center().toPoint());
    ASSERT_TRUE(spinUntil([&] { return layer().notice() != nullptr; }));
    EXPECT_EQ(layer().notice()->body(), failure.errorDescription());
    EXPECT_TRUE(layer().notice()->body().contains(failure.folder));
    rig_.engine.dismiss(rig_.engine.shots().first());
    // An empty card list would normally hide the panel, so the watch below starts only once that
    // reason to stay up is gone.
    ASSERT_TRUE(spinUntil([&] { return layer().cards().isEmpty(); }));
    const ScopedTimeScale watch(1);  // the fixture's scale 0 would make the watch below no watch at all
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(200), [&] { return !controller_.panel()->isVisible(); }))
        << "the notice keeps the panel up";
}

// ---- One card, on its own ----

class ShotPreviewCardTest : public ::testing::Test {
protected:
    // The test owns the card; the fixture keeps a plain pointer so that the copy handler can ask
    // for its state at the moment of the signal. The handlers only record, so a dismissed card
    // lives on until the test drops it. The counters are not reset between calls, and the time
    // scale must be set before the call, as the countdown starts with the card.
    std::unique_ptr<ShotPreview> makeCard(double seconds, PreviewCorner corner = PreviewCorner::bottomRight) {
        auto card = std::make_unique<ShotPreview>(PanelsRig::madeUpShot(QSize(640, 400)), corner, seconds);
        QObject::connect(card.get(), &ShotPreview::copyRequested, [this] {
            ++copies_;
            copiedWhenCalled_ = card_ && card_->isCopied();
        });
        QObject::connect(card.get(), &ShotPreview::dismissRequested, [this] {
            ++dismissals_;
            dismissedAfter_ = clock_.elapsed();
        });
        card_ = card.get();
        clock_.start();
        return card;
    }

    QElapsedTimer clock_;
    ShotPreview* card_ = nullptr;
    int copies_ = 0;
    int dismissals_ = 0;
    bool copiedWhenCalled_ = false;
    qint64 dismissedAfter_ = -1;
};

TEST_F(ShotPreviewCardTest, AnUntouchedCardLeavesAfterItsSecondsAndIsDismissedOnce) {
    const ScopedTimeScale time(0.02);  // 6 s take 120 ms
    const auto card = makeCard(6);
    // The card's own size, not the picture's shape: 640 x 400 at a width of 300 would be 187.5
    // high.
    EXPECT_EQ(card->size(), QSize(300, 186));
    ASSERT_TRUE(card->countdownRunning());
    EXPECT_EQ(card->countdownInterval(), TimeScale::milliseconds(6));
    ASSERT_TRUE(spinUntil([&] { return card->isLeaving(); }));
    const qint64 leftAfter = clock_.elapsed();
    EXPECT_GE(leftAfter, TimeScale::milliseconds(6));
    ASSERT_TRUE(spinUntil([&] { return dismissals_ == 1; }));
    // 6.24 s is the countdown of 6 s plus 0.24 s for the leaving animation, about 125 ms at this
    // scale.
    EXPECT_GE(dismissedAfter_, TimeScale::milliseconds(6.24)) << "the dismissal waits for the leaving animation";
    EXPECT_TRUE(staysTrueFor([&] { return dismissals_ == 1; }, 1)) << "dismissed once";
}

TEST_F(ShotPreviewCardTest, NoPreviewTimeMeansTheCardStays) {
    const ScopedTimeScale time(0.01);
    // Zero and negative values both mean no countdown. Hovering on and off is tried as well,
    // because the end of a hover is what restarts the countdown of other cards.
    for (const double seconds : {0.0, -1.0}) {
        const auto card = makeCard(seconds);
        EXPECT_FALSE(card->countdownRunning()) << seconds;
        card->setHovering(true);
        card->setHovering(false);
        EXPECT_FALSE(card->countdownRunning()) << seconds;
        EXPECT_TRUE(staysTrueFor([&] { return !card->isLeaving(); }, 7)) << seconds;
    }
}

TEST_F(ShotPreviewCardTest, HoveringHoldsTheCountdownAndLeavingGivesTheFullTimeAgain) {
    const ScopedTimeScale time(1);  // real time: nothing may fire during the test
    const auto card = makeCard(6);
    card->setHovering(true);
    EXPECT_FALSE(card->countdownRunning());
    EXPECT_TRUE(card->controlAvailable(ShotPreview::Control::copy));
    card->setHovering(false);
    ASSERT_TRUE(card->countdownRunning());
    // The interval is the full 6 * 1000 ms again, not what was left when the hover began.
    EXPECT_EQ(card->countdownInterval(), 6000);
    EXPECT_FALSE(card->controlAvailable(ShotPreview::Control::pin)) << "the corner buttons only while hovered";
}

TEST_F(ShotPreviewCardTest, DismissingDuringTheCountdownStopsIt) {
    const ScopedTimeScale time(0.01);
    const auto card = makeCard(6);
    card->setHovering(true);
    QTest::mouseClick(card.get(), Qt::LeftButton, {},
                      card->controlRect(ShotPreview::Control::dismiss).center().toPoint());
    EXPECT_TRUE(card->isLeaving());
    // The hover had stopped the countdown before the click, so the telling check is the one after
    // the hover ends, which would restart it on a card that stays.
    EXPECT_FALSE(card->countdownRunning());
    card->setHovering(false);  // the pointer moving off a leaving card starts nothing
    EXPECT_FALSE(card->countdownRunning());
    ASSERT_TRUE(spinUntil([&] { return dismissals_ == 1; }));
    EXPECT_TRUE(staysTrueFor([&] { return dismissals_ == 1; }, 2)) << "dismissed once";
}

TEST_F(ShotPreviewCardTest, LeavingCardsSlideTowardTheirSideExceptAtTheCentre) {
    // With no animation time the card is at its final place as soon as leave() returns, so its
    // position can be read without a wait.
    const ScopedTimeScale time(0);
    const struct {
        PreviewCorner corner;
        int x;
    } cases[] = {{PreviewCorner::centre, 10}, {PreviewCorner::bottomRight, 50}, {PreviewCorner::topLeft, -30}};
    for (const auto& each : cases) {
        const auto card = makeCard(0, each.corner);
        card->place(QPointF(10, 20), 1, false);
        card->leave();
        EXPECT_EQ(card->pos(), QPoint(each.x, 20)) << static_cast<int>(each.corner);
    }
}

TEST_F(ShotPreviewCardTest, CopyCallsTheActionThenConfirmsForAMoment) {
    const ScopedTimeScale time(0.02);  // 1.1 s take 22 ms
    const auto card = makeCard(0);
    card->setHovering(true);
    QTest::mouseClick(card.get(), Qt::LeftButton, {}, card->controlRect(ShotPreview::Control::copy).center().toPoint());
    EXPECT_EQ(copies_, 1);
    // The flag also starts as false, so it proves the order only together with the count of one
    // copy above.
    EXPECT_FALSE(copiedWhenCalled_) << "the action runs before the confirmation shows";
    EXPECT_TRUE(card->isCopied());
    EXPECT_FALSE(card->controlAvailable(ShotPreview::Control::copy)) << "the confirmation covers the buttons";
    ASSERT_TRUE(spinUntil([&] { return !card->isCopied(); }));
    // The clock has run since the card was made, before the click, so this is a lower bound for
    // the confirmation's 1.1 s.
    EXPECT_GE(clock_.elapsed(), TimeScale::milliseconds(1.1));
    EXPECT_TRUE(card->controlAvailable(ShotPreview::Control::copy)) << "still hovered: the controls come back";
}

// ---- The insight chip ----

class InsightChipTest : public PreviewPanelTest {};

TEST_F(InsightChipTest, TheChipSitsOnTheNewestCardAndAddClearsTheFindings) {
    ASSERT_TRUE(rig_.takeShots(2));
    ASSERT_TRUE(spinUntil([&] { return layer().cards().size() == 2; }));
    EXPECT_EQ(layer().chip(), nullptr);

    // The calendar takes the first event and refuses the second; the chip goes either way.
    for (const QString& title : {QStringLiteral("Dentist"), QStringLiteral("Dentist again")}) {
        // The fake records an event before it answers, so the refused one can be checked in
        // `events` just like the accepted one.
        rig_.insight->added = title == QStringLiteral("Dentist");
        const QDateTime when(QDate(2026, 3, 5), QTime(16, 7));
        // Handed straight to the layer, so no examination of a picture is needed. The chip is
        // there when the call returns.
        layer().setFindings({ShotFinding::dateFinding(when, title)});
        ASSERT_NE(layer().chip(), nullptr);
        EXPECT_TRUE(layer().chip()->isVisibleTo(&layer()));
        EXPECT_EQ(layer().chip()->text(), QLocale().toString(when, QLocale::ShortFormat));
        // The chip is measured against the card's home position and fixed size, not against where
        // the card is drawn at this moment.
        const QRect newest(layer().cards().last()->home().toPoint(), QSize(300, 186));
        EXPECT_NEAR(layer().chip()->geometry().center().x(), newest.center().x(), 1);
        // The chip hangs below the card, its lower edge 26 further down. The tolerance of 1
        // absorbs the rounding of whole pixels.
        EXPECT_NEAR(layer().chip()->geometry().bottom(), newest.bottom() + 26, 1);

        // Compared as a difference, because taking shots or the round before may have cleared
        // findings already.
        const int clearsBefore = rig_.insight->clears;
        CapsuleButton* add = layer().chip()->button(QStringLiteral("Add"));
        ASSERT_NE(add, nullptr);
        add->click();
        ASSERT_FALSE(rig_.insight->events.isEmpty());
        EXPECT_EQ(rig_.insight->events.last(), std::make_pair(when, title)) << "the calendar gets the finding's date";
        EXPECT_TRUE(layer().findings().isEmpty());
        EXPECT_EQ(rig_.insight->clears, clearsBefore + 1);
        // The layer may drop the chip or merely hide it; both count as gone.
        EXPECT_TRUE(!layer().chip() || !layer().chip()->isVisible());
    }
}

TEST_F(InsightChipTest, LinksShowTheirHostAndOnlyWebLinksOpen) {
    ASSERT_TRUE(rig_.takeShots(1));
    ASSERT_TRUE(spinUntil([&] { return layer().cards().size() == 1; }));
    const struct {
        const char* url;
        const char* text;
        bool opens;
    } cases[] = {
        {"https://example.com/a?b=c", "example.com", true},
        {"http://orlune.test", "orlune.test", true},
        {"mailto:someone@example.com", "Link", false},
        {"file:///etc/passwd", "Link", false},
        {"javascript:alert(1)", "Link", false},
        {"ftp://files.example.com/x", "files.example.com", false},
    };
    // The text and the opening are decided apart: the ftp link has a host and shows it, yet does
    // not open, while links without a host fall back to "Link". Open stays on the chip in every
    // case and its tooltip gives the URL.
    for (const auto& each : cases) {
        opened_.clear();
        const QUrl url(QString::fromLatin1(each.url));
        layer().setFindings({ShotFinding::linkFinding(url)});
        // Fetched again after each setFindings(), which may have replaced the chip of the case
        // before.
        InsightChip* chip = layer().chip();
        ASSERT_NE(chip, nullptr) << each.url;
        EXPECT_EQ(chip->text(), QString::fromLatin1(each.text)) << each.url;
        EXPECT_EQ(chip->button(QStringLiteral("Open"))->toolTip(), url.toString()) << each.url;
        chip->button(QStringLiteral("Open"))->click();
        EXPECT_EQ(opened_.size(), each.opens ? 1 : 0) << each.url;
        chip->button(QStringLiteral("Copy"))->click();
        // The clipboard gets the fully encoded URL, ready to paste elsewhere, while the tooltip
        // uses the more readable default form.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), url.toString(QUrl::FullyEncoded)) << each.url;
        EXPECT_EQ(layer().findings().size(), 1) << "Copy and Open leave the chip";
    }
}

// Whatever the finding, the chip's text and buttons show whole inside it: a
// long host gives way at its start, never mid-letter at its end.
TEST_F(InsightChipTest, TheChipsTextAndButtonsAreNeverCut) {
    ASSERT_TRUE(rig_.takeShots(1));
    ASSERT_TRUE(spinUntil([&] { return layer().cards().size() == 1; }));
    // A host that fits, one far too long for a card, and a date with two digits in each of day,
    // month, hour and minute.
    const std::vector<ShotFinding> findings{
        ShotFinding::linkFinding(QUrl(QStringLiteral("https://example.com"))),
        ShotFinding::linkFinding(QUrl(QStringLiteral("https://documentation.internal-services.some-long-company-name.example.org/a"))),
        ShotFinding::dateFinding(QDateTime(QDate(2026, 12, 31), QTime(23, 59)), QStringLiteral("New year")),
    };
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const ShotFinding& finding = findings[i];
        layer().setFindings({finding});
        InsightChip* chip = layer().chip();
        ASSERT_NE(chip, nullptr);
        // Lets pending layout work finish, so the widths measured below are final.
        QCoreApplication::processEvents();
        SCOPED_TRACE(chip->text().toStdString());
        const QLabel* label = chip->findChild<QLabel*>(QStringLiteral("findingText"));
        ASSERT_NE(label, nullptr);
        // The label's text is measured as it stands after any shortening, so a text clipped by the
        // label's edge would come out wider than its room.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
        EXPECT_LE(chip->width(), ShotPreview::kWidth);
        for (const CapsuleButton* button : chip->findChildren<CapsuleButton*>()) {
            EXPECT_TRUE(chip->rect().contains(button->geometry())) << button->text().toStdString();
            // Lying inside the chip is not enough: a button squeezed below its size hint could
            // still cut its caption.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
        if (finding.kind == ShotFinding::Kind::link) {
            // U+2026 is the ellipsis that stands for the dropped start. Without it the text must
            // be the tail of the host, as "…example.org" leaves "example.org"; a host shown whole
            // passes too.
            EXPECT_TRUE(finding.url.host().endsWith(QString(chip->text()).remove(QChar(0x2026))));
        }
        EXPECT_TRUE(keepWidgetPicture(*chip, QStringLiteral("screen_ui"), QStringLiteral("insight-chip-%1.png").arg(i)));
    }
}

TEST_F(InsightChipTest, TheFindingsPassToTheNextCardWhenTheNewestLeaves) {
    ASSERT_TRUE(rig_.takeShots(2));
    ASSERT_TRUE(spinUntil([&] { return layer().cards().size() == 2; }));
    layer().setFindings({ShotFinding::linkFinding(QUrl(QStringLiteral("https://example.com")))});
    // The findings are not set again after this: they belong to the layer, not to the card that
    // leaves.
    rig_.engine.dismiss(rig_.engine.shots().last());
    ASSERT_TRUE(spinUntil([&] { return layer().cards().size() == 1; }));
    ASSERT_NE(layer().chip(), nullptr);
    EXPECT_TRUE(layer().chip()->isVisibleTo(&layer()));
    // Just one card is left, so first() is now also the newest, and the chip must be centred on
    // it.
    const QRect remaining(layer().cards().first()->home().toPoint(), QSize(300, 186));
    EXPECT_NEAR(layer().chip()->geometry().center().x(), remaining.center().x(), 1);
}

}  // namespace
