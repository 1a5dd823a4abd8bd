/*
 * Checks the camera chip in two layers. The rule tests call its static functions for short names,
 * symbols and order with hand-made devices. The widget tests put the chip over a CaptureCore fed
 * by a fake discovery: they start it with a list of cameras, wait for the start to finish, then
 * open the picker or call choose and spin until the switch is over.
 */
#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/stream/capture_core.h"
#include "camera_ui/controls/camera_source_toggle.h"
#include "core/time_scale.h"
#include "support/fakes/fake_camera_discovery.h"
#include "support/spin_until.h"
#include "ui/sheets/popover.h"

#include <QAbstractButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The kind defaults to external, so where a test passes none, the name alone must lead to the
// expected symbol or order.
CameraDevice named(const QString& id, const QString& name, CameraKind kind = CameraKind::external) {
    CameraDevice camera;
    camera.uniqueID = id;
    camera.localizedName = name;
    camera.kind = kind;
    return camera;
}

QStringList names(const std::vector<CameraDevice>& cameras) {
    QStringList result;
    for (const CameraDevice& camera : cameras) result << camera.localizedName;
    return result;
}

TEST(CameraSourceRules, ShortNames) {
    QString family;
    // One family is three emoji of two UTF-16 units each plus two joiners, 8 units in all, so the
    // string has 144 units but 18 graphemes. Counting units instead of graphemes would cut it.
    for (int i = 0; i < 18; ++i) family += QString::fromUtf8("👩‍👩‍👧");
    // Names over 18 graphemes keep 17 and end in an ellipsis, so the result is again 18 long. For
    // the families with an X added, 144 / 18 * 17 gives 136 units, which cuts exactly after the
    // 17th family.
    const struct {
        QString full;
        QString shown;
    } cases[] = {
        {"FaceTime HD Camera", "FaceTime HD"},
        {"Studio Display Camera", "Studio Display"},
        {"USB Webcam", "USB"},
        {"HD webcam", "HD"},
        {"Webcam", "Webcam"},                         // no leading space: nothing removed
        {" Camera", " Camera"},                       // empty once shortened: the full name
        {"Side Camera\t", "Side Camera"},             // the suffix is tested before the trim
        {"ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR"},  // 18 characters: whole
        {"ABCDEFGHIJKLMNOPQRS", QString::fromUtf8("ABCDEFGHIJKLMNOPQ…")},
        {family, family},  // 18 graphemes of many code units each: whole
        {family + "X", family.left(family.size() / 18 * 17) + QString::fromUtf8("…")},
        {"\nCam\n", "\nCam\n"},  // only spaces and tabs are trimmed
    };
    for (const auto& row : cases) {
        EXPECT_EQ(CameraSourceToggle::name(named("id", row.full)), row.shown) << row.full.toStdString();
    }
    EXPECT_EQ(CameraSourceToggle::name(std::nullopt), "No camera");
}

TEST(CameraSourceRules, Symbols) {
    EXPECT_EQ(CameraSourceToggle::symbol(std::nullopt), "video.slash");
    EXPECT_EQ(CameraSourceToggle::symbol(named("a", "Office iPad Camera")), "ipad");
    EXPECT_EQ(CameraSourceToggle::symbol(named("b", "iPhone 15 Camera")), "iphone.gen3");
    // This name does not contain "iPhone", so here the kind has to decide.
    EXPECT_EQ(CameraSourceToggle::symbol(named("c", "Phone", CameraKind::continuity)), "iphone.gen3");
    EXPECT_EQ(CameraSourceToggle::symbol(named("d", "Integrated Camera", CameraKind::builtInWideAngle)),
              "laptopcomputer");
    EXPECT_EQ(CameraSourceToggle::symbol(named("e", "USB Webcam")), "web.camera");
    EXPECT_EQ(CameraSourceToggle::symbol(named("f", "Desk", CameraKind::deskView)), "web.camera");
}

TEST(CameraSourceRules, ComputerCamerasFirstThenPhonesEachByName) {
    const auto sorted = CameraSourceToggle::ordered(
        {named("1", "Zeta Cam"), named("2", "iPhone Camera"), named("3", "Alpha Cam")});
    EXPECT_EQ(names(sorted), QStringList({"Alpha Cam", "Zeta Cam", "iPhone Camera"}));

    // Equal names keep the published order.
    const auto same = CameraSourceToggle::ordered({named("x", "Cam"), named("y", "Cam"), named("z", "Cam")});
    EXPECT_EQ(same[0].uniqueID, "x");
    EXPECT_EQ(same[1].uniqueID, "y");
    EXPECT_EQ(same[2].uniqueID, "z");
}

TEST(CameraSourceRules, NamesCompareByScalarValueAfterComposition) {
    const QString fullwidth = QString::fromUtf8("ｚ cam");  // U+FF5A
    const QString bold = QString::fromUtf8("𝐀 cam");       // U+1D400, a surrogate pair in UTF-16
    // By scalar value U+FF5A comes before U+1D400. In UTF-16 the bold letter starts with the
    // surrogate 0xD835, which is below 0xFF5A, so comparing QStrings directly gives the opposite
    // order.
    EXPECT_TRUE(CameraSourceToggle::nameBefore(fullwidth, bold));
    EXPECT_FALSE(CameraSourceToggle::nameBefore(bold, fullwidth));
    EXPECT_TRUE(bold < fullwidth) << "UTF-16 order is the other way round";

    // Canonically equal names are equal: neither goes first.
    const QString composed = QString::fromUtf8("\u00C9cran");
    const QString decomposed = QString::fromUtf8("E\u0301cran");
    EXPECT_FALSE(CameraSourceToggle::nameBefore(composed, decomposed));
    EXPECT_FALSE(CameraSourceToggle::nameBefore(decomposed, composed));
    // "B" is U+0042 and "a" is U+0061; ignoring case would put "a" first.
    EXPECT_TRUE(CameraSourceToggle::nameBefore("B", "a")) << "case-sensitive";
}

// The chip over a capture core whose cameras are live test sources.
class CameraSourceToggleTest : public ::testing::Test {
protected:
    CameraSourceToggleTest() {
        CaptureCore::Dependencies dependencies;
        dependencies.discovery = discovery;
        dependencies.access = std::make_shared<FakeDeviceAccess>();
        dependencies.settings = settings;
        capture = std::make_unique<CaptureCore>(std::move(dependencies));
        toggle = std::make_unique<CameraSourceToggle>(*capture, WindowSession::x11);
        QObject::connect(toggle.get(), &CameraSourceToggle::explainRequested, [this] { ++explained; });
        toggle->resize(toggle->sizeHint());
        toggle->show();
    }
    // The chip was built on a reference to the core, so it must go before the core does. A test
    // may already have reset it; a second reset does nothing.
    ~CameraSourceToggleTest() override {
        toggle.reset();
        capture->stop();
    }

    // The cameras have to be set before start, and the spy has to be listening by then, or the
    // finish could be missed. A failed assertion leaves only this helper, and the test that called
    // it goes on.
    void startWith(std::vector<CameraDevice> cameras) {
        discovery->setCameras(std::move(cameras));
        QSignalSpy started(capture.get(), &CaptureCore::startFinished);
        capture->start();
        ASSERT_TRUE(spinUntil([&] { return started.size() == 1; }));
    }
    // Opens the picker if needed and returns its buttons in child order. Tests index the result,
    // so that order has to match the rows: cameras as sorted, then the connect offer if there is
    // one.
    QList<QAbstractButton*> pickerButtons() {
        toggle->setShowing(true);
        EXPECT_TRUE(toggle->popover()->isOpen());
        return toggle->popover()->content()->findChildren<QAbstractButton*>();
    }
    static QStringList texts(const QList<QAbstractButton*>& buttons) {
        QStringList result;
        for (const QAbstractButton* button : buttons) result << button->text();
        return result;
    }
    // Gives an empty string while the core has no device, so it can be polled during a switch.
    QString current() const { return capture->device() ? capture->device()->uniqueID : QString(); }

    // Declared first, so it is set before the core and the chip are built and destroyed after
    // both.
    ScopedTimeScale instant{0};
    // Shared with the core, so tests can still change the camera list after the core has been
    // given it.
    std::shared_ptr<FakeCameraDiscovery> discovery = std::make_shared<FakeCameraDiscovery>();
    std::shared_ptr<InMemoryCameraSettingsStore> settings = std::make_shared<InMemoryCameraSettingsStore>();
    std::unique_ptr<CaptureCore> capture;
    std::unique_ptr<CameraSourceToggle> toggle;
    int explained = 0;
};

TEST_F(CameraSourceToggleTest, WithoutACameraItIsALabelNamingNone) {
    startWith({});
    EXPECT_EQ(toggle->form(), CameraSourceToggle::Form::label);
    EXPECT_EQ(toggle->chipText(), "No camera");
    EXPECT_EQ(toggle->toolTip(), "No camera");
    toggle->setShowing(true);
    EXPECT_FALSE(toggle->isShowing()) << "the label opens nothing";
}

TEST_F(CameraSourceToggleTest, OneWebcamIsALabel) {
    startWith({liveTestCamera("usb", "USB Webcam")});
    EXPECT_EQ(toggle->form(), CameraSourceToggle::Form::label);
    // The chip shows the shortened name, while the tooltip keeps the full one.
    EXPECT_EQ(toggle->chipText(), "USB");
    EXPECT_EQ(toggle->toolTip(), "USB Webcam");
}

// A single webcam gives a label, but a single phone gives a menu. With a phone already listed, the
// offer to connect one is left out.
TEST_F(CameraSourceToggleTest, OnePhoneIsAMenuWithoutTheConnectOffer) {
    startWith({liveTestCamera("phone", "iPhone Camera")});
    EXPECT_EQ(toggle->form(), CameraSourceToggle::Form::menu);
    EXPECT_EQ(toggle->toolTip(), "Choose the camera");
    EXPECT_EQ(texts(pickerButtons()), QStringList({"iPhone Camera"}));
}

TEST_F(CameraSourceToggleTest, TwoWebcamsAreListedThenTheConnectOfferWhichExplains) {
    startWith({liveTestCamera("z", "Zeta Cam"), liveTestCamera("a", "Alpha Cam")});
    EXPECT_EQ(toggle->form(), CameraSourceToggle::Form::menu);
    const auto buttons = pickerButtons();
    ASSERT_EQ(texts(buttons), QStringList({"Alpha Cam", "Zeta Cam", "Connect an iPhone"}));
    // Zeta Cam was published first and is therefore in use, but sorting by name puts it in the
    // second row.
    EXPECT_TRUE(buttons[1]->isChecked()) << "the current camera carries the check";
    EXPECT_FALSE(buttons[0]->isChecked());

    buttons[2]->click();
    EXPECT_EQ(explained, 1);
    EXPECT_FALSE(toggle->isShowing());
    EXPECT_FALSE(toggle->popover()->isOpen());
}

TEST_F(CameraSourceToggleTest, PickingTheCurrentCameraChangesNothingAndTheOtherSelectsIt) {
    startWith({liveTestCamera("one", "One Cam"), liveTestCamera("two", "Two Cam")});
    ASSERT_EQ(current(), "one");
    QSignalSpy devices(capture.get(), &CaptureCore::deviceChanged);
    QSignalSpy switching(toggle.get(), &CameraSourceToggle::switchingChanged);

    pickerButtons()[0]->click();  // "One Cam", in use
    EXPECT_FALSE(toggle->isShowing());
    EXPECT_EQ(switching.count(), 0);
    EXPECT_EQ(devices.count(), 0);

    // The click above closed the picker, so this call opens it again before it looks for the
    // buttons.
    pickerButtons()[1]->click();  // "Two Cam"
    EXPECT_FALSE(toggle->isShowing());
    ASSERT_TRUE(spinUntil([&] { return !toggle->isSwitching(); }));
    EXPECT_EQ(current(), "two");
    // One signal for the start of the switch and one for its end.
    EXPECT_EQ(switching.count(), 2);
}

TEST_F(CameraSourceToggleTest, PickingThePhoneGoesThroughItsSourceAndSelectsItOnce) {
    startWith({liveTestCamera("desk", "Desk Cam"), liveTestCamera("phone", "iPhone Camera")});
    ASSERT_EQ(current(), "desk");
    QSignalSpy devices(capture.get(), &CaptureCore::deviceChanged);

    // Index 1 is the phone, the second camera published.
    toggle->choose(capture->availableDevices()[1]);
    // Still switching when choose returns: the work ends later, while spinUntil waits, so the
    // interim text can be checked here.
    EXPECT_TRUE(toggle->isSwitching());
    EXPECT_EQ(toggle->chipText(), QString::fromUtf8("Switching…"));
    ASSERT_TRUE(spinUntil([&] { return !toggle->isSwitching(); }));
    EXPECT_EQ(current(), "phone");
    EXPECT_EQ(capture->cameraSource(), CameraSource::iPhone) << "the switch went through use()";
    EXPECT_EQ(devices.count(), 1) << "no second select after the source switch picked the phone";
}

TEST_F(CameraSourceToggleTest, TheSwitchOutlivesTheChip) {
    startWith({liveTestCamera("desk", "Desk Cam"), liveTestCamera("phone", "iPhone Camera")});
    toggle->choose(capture->availableDevices()[1]);
    toggle.reset();  // the tab went away mid-switch
    // With the chip gone there is no isSwitching to ask, so the core itself is polled. It must
    // reach the phone without help from the widget that asked for it.
    ASSERT_TRUE(spinUntil([&] { return current() == "phone"; }));
    EXPECT_TRUE(capture->status().isRunning());
}

}  // namespace
