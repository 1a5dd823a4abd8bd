/*
 * Checks a grid of control buttons with a hardware readout, both fed by one ControlCluster. A
 * click goes from a button into the shared OrluneState and comes back as the button's value text
 * and colour, while camera capabilities go through setCapabilities to the readout and the flash
 * button. The fixture shows the cluster in a real window at a time scale of zero, so results can
 * be read straight after each action. Two tests without the fixture check static functions against
 * tables of border values.
 */
#include "camera_ui/controls/control_cluster.h"
#include "camera_ui/controls/hardware_readout.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "ui/painting/palette.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

class ControlClusterTest : public ::testing::Test {
protected:
    ControlClusterTest() {
        // The state is expanded before the cluster is built, so the cluster starts out present.
        state.setClusterExpanded(true);
        cluster = new ControlCluster(state, &host);
        host.resize(700, 900);
        // The room is set before sizeHint() is read, so that the geometry below is taken from a
        // hint that already knows it.
        cluster->setAvailable(900);
        cluster->setGeometry(10, 400, 680, cluster->sizeHint().height());
        host.show();
    }

    // Delivers an enter event directly, so hovering does not depend on where the real pointer is.
    // sendEvent returns after the button has handled it.
    void hover(ControlButton* button) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(button, &enter);
    }

    ScopedTimeScale instant{0};
    // Declared before the host on purpose: members are destroyed in reverse order, so the host
    // deletes the cluster while the state it refers to still exists.
    OrluneState state;
    QWidget host;
    // Owned by the host, its parent widget.
    ControlCluster* cluster;
};

TEST(ControlClusterHeight, TwoOrThreeRowsByTheRoomAvailable) {
    // The border lies between 826, which still gives 254, and 827, which gives 347, 93 more for
    // the third row. No room at all still gives the two-row height, and ample room never goes past
    // three rows.
    const std::pair<double, int> cases[] = {{600, 254}, {900, 347}, {0, 254}, {826, 254}, {827, 347}, {5000, 347}};
    for (const auto& [available, height] : cases)
        EXPECT_EQ(ControlCluster::maxScrollHeight(available), height) << available;
}

TEST(HardwareReadoutText, FrameRateTruncatesAndResolutionNeedsAHeight) {
    // 59.999 must read 59, not 60. Zero is a proper reading, whereas NaN, infinity and a value as
    // large as 1e12 show a dash instead of being converted to a number.
    const std::pair<double, const char*> rates[] = {{30.0, "30"},
                                                    {29.97, "29"},
                                                    {59.999, "59"},
                                                    {0.0, "0"},
                                                    {std::numeric_limits<double>::quiet_NaN(), "—"},
                                                    {std::numeric_limits<double>::infinity(), "—"},
                                                    {1e12, "—"}};
    for (const auto& [rate, text] : rates) EXPECT_EQ(HardwareReadout::frameRateText(rate), QString::fromUtf8(text)) << rate;
    // The smallest height that counts is 1; zero and negative heights show a dash.
    const std::pair<std::int32_t, const char*> heights[] = {{1080, "1080p"}, {720, "720p"}, {1, "1p"}, {0, "—"}, {-5, "—"}};
    for (const auto& [height, text] : heights)
        EXPECT_EQ(HardwareReadout::resolutionText(height), QString::fromUtf8(text)) << height;
}

TEST_F(ControlClusterTest, ShowsTheCamerasReadingsAndFollowsTheExpandedState) {
    cluster->setCapabilities({.maxWidth = 1920, .maxHeight = 1080, .maxFrameRate = 30.0, .hasFlash = true});
    EXPECT_EQ(cluster->readout()->frameRateValue(), "30");
    EXPECT_EQ(cluster->readout()->resolutionValue(), "1080p");

    EXPECT_TRUE(cluster->isPresent());
    EXPECT_TRUE(cluster->isVisible());
    state.setClusterExpanded(false);
    // Presence is the cluster's own answer and visibility is the widget's; both must have followed
    // by the time setClusterExpanded returns.
    EXPECT_FALSE(cluster->isPresent());
    EXPECT_FALSE(cluster->isVisible());
    state.setClusterExpanded(true);
    EXPECT_TRUE(cluster->isVisible());
}

TEST_F(ControlClusterTest, ButtonsInFourColumnsInTheControlsOrder) {
    ASSERT_EQ(cluster->buttons().size(), kAllOrluneControls.size());
    std::vector<int> rowTops;
    for (std::size_t index = 0; index < cluster->buttons().size(); ++index) {
        ControlButton* button = cluster->buttons()[index];
        EXPECT_EQ(button->control(), kAllOrluneControls[index]);
        // Positions are mapped into the cluster because pos() would be relative to each button's
        // direct parent.
        const QPoint topLeft = button->mapTo(cluster, QPoint(0, 0));
        // The first button of each four records the top of its row and the other three must match
        // it. Button 5, for instance, is compared with the top taken from button 4 and must also
        // stand to the right of it.
        if (index % 4 == 0) rowTops.push_back(topLeft.y());
        EXPECT_EQ(topLeft.y(), rowTops.back()) << "button " << index << " sits in row " << index / 4;
        if (index % 4 != 0) {
            EXPECT_GT(topLeft.x(), cluster->buttons()[index - 1]->mapTo(cluster, QPoint(0, 0)).x()) << index;
        }
    }
    ASSERT_EQ(rowTops.size(), 3U);
    EXPECT_LT(rowTops[0], rowTops[1]);
    EXPECT_LT(rowTops[1], rowTops[2]);
}

TEST_F(ControlClusterTest, ScrollViewHeightFollowsTheRoomAvailable) {
    cluster->setAvailable(600);
    // The limit is an upper bound, since the area may be lower when its content is. The last
    // check, above 254, shows that the larger room really lets it grow.
    EXPECT_LE(cluster->scrollArea()->height(), 254);
    cluster->setAvailable(900);
    EXPECT_LE(cluster->scrollArea()->height(), 347);
    EXPECT_GT(cluster->scrollArea()->height(), 254) << "three rows and the readout fit";
}

TEST_F(ControlClusterTest, EachClickStepsItsControlOnceAndTheButtonFollows) {
    cluster->setCapabilities({.hasFlash = true});
    for (ControlButton* button : cluster->buttons()) {
        const OrluneControl control = button->control();
        // Flash is left out here; the hover test clicks it.
        if (control == OrluneControl::flash) continue;
        // What one step of the model gives, from the same starting state.
        OrluneState expected;
        // The clicks of earlier rounds stay in the shared state, so every setting is copied afresh
        // before the model takes its one step. A button that stepped twice, or changed the wrong
        // control, would then differ from the copy.
        expected.setFormat(state.format());
        expected.setTimerSeconds(state.timerSeconds());
        expected.setExposureBias(state.exposureBias());
        expected.setStyleID(state.styleID());
        expected.setAspect(state.aspect());
        expected.setNightStrength(state.nightStrength());
        expected.setDepthEnabled(state.depthEnabled());
        expected.setGridEnabled(state.gridEnabled());
        expected.setLevelEnabled(state.levelEnabled());
        expected.setBurstEnabled(state.burstEnabled());
        expected.toggle(control);

        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(state.isControlActive(control), expected.isControlActive(control)) << toRaw(control).toStdString();
        EXPECT_EQ(state.controlValue(control), expected.controlValue(control)) << toRaw(control).toStdString();
        EXPECT_EQ(button->valueText(), expected.controlValue(control)) << toRaw(control).toStdString();
        // The accent colour must appear exactly when the control is active, so both sides are
        // compared as booleans.
        EXPECT_EQ(button->symbolColor() == Palette::accent(), expected.isControlActive(control))
            << toRaw(control).toStdString();
    }
    // Two fixed results guard against a loop that agrees with itself although nothing moved: the
    // grid is on and the timer has gone to its first step, 3 seconds.
    EXPECT_TRUE(state.gridEnabled());
    EXPECT_EQ(state.timerSeconds(), 3);
}

TEST_F(ControlClusterTest, TooltipsNameTheControlInWords) {
    // A flash is granted first, because without one the tooltip gives the reason instead of the
    // name.
    cluster->setCapabilities({.hasFlash = true});
    EXPECT_EQ(cluster->button(OrluneControl::flash)->toolTip(), "Flash");
    EXPECT_EQ(cluster->button(OrluneControl::nightMode)->toolTip(), "Night Mode");
    EXPECT_EQ(cluster->button(OrluneControl::exposure)->toolTip(), "Exposure");
}

TEST_F(ControlClusterTest, HoverTiltsAnAvailableButtonAndNeverTheFlashOfACameraWithoutOne) {
    ControlButton* grid = cluster->button(OrluneControl::grid);
    EXPECT_TRUE(grid->discTransform().isIdentity());
    hover(grid);
    EXPECT_TRUE(grid->isHovering());
    // At a time scale of zero the tilt is in place as soon as the event has been handled.
    EXPECT_FALSE(grid->discTransform().isIdentity());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(grid, &leave);
    EXPECT_TRUE(grid->discTransform().isIdentity());

    cluster->setCapabilities({.maxHeight = 720, .maxFrameRate = 30, .hasFlash = false});
    ControlButton* flash = cluster->button(OrluneControl::flash);
    EXPECT_EQ(flash->toolTip(), "This camera has no flash.");
    EXPECT_DOUBLE_EQ(flash->opacity(), 0.42);
    hover(flash);
    EXPECT_TRUE(flash->discTransform().isIdentity());
    EXPECT_EQ(flash->symbolColor(), Palette::dim().in(flash));
    // Two unrelated settings are kept from before the click, to show that clicking the dimmed
    // flash changes neither of them nor the flash itself.
    const bool depth = state.depthEnabled();
    const qint64 timer = state.timerSeconds();
    QTest::mouseClick(flash, Qt::LeftButton);
    EXPECT_EQ(state.depthEnabled(), depth);
    EXPECT_EQ(state.timerSeconds(), timer);
    EXPECT_FALSE(state.isControlActive(OrluneControl::flash));

    // A camera with a flash: the button looks enabled again (the control itself does nothing).
    cluster->setCapabilities({.hasFlash = true});
    EXPECT_EQ(flash->toolTip(), "Flash");
    EXPECT_DOUBLE_EQ(flash->opacity(), 1.0);
    // The dimming belongs to the flash button alone, so another button stays fully opaque.
    EXPECT_DOUBLE_EQ(cluster->button(OrluneControl::grid)->opacity(), 1.0);
}

}  // namespace
