/*
 * Checks the panel that stands in for the live picture, and the pulse it shows during a search.
 * The panel tests build a new ViewfinderFallback, give it a CaptureStatus, and read back its
 * texts, pulse and buttons. Whether the privacy button exists also depends on PATH and
 * XDG_CURRENT_DESKTOP, so those cases put ScopedEnv objects in place before the widget is made.
 * The pulse's movement is checked by passing times straight to its ring and iris functions, so the
 * test waits for no animation.
 */
#include "camera_ui/viewfinder/scanning_pulse.h"
#include "camera_ui/viewfinder/viewfinder_fallback.h"
#include "core/time_scale.h"

#include <QAbstractButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The members are initialised before the body runs, so they hold the value from before
    // qputenv. had_ is kept apart because qgetenv gives an empty array both for an unset variable
    // and for an empty one.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    // A variable that was not set before is removed again, not left behind as an empty one.
    ~ScopedEnv() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(ViewfinderFallbackTest, EachStatusShowsItsRowWithAndWithoutScan) {
    const struct {
        CaptureStatus status;
        bool withScan;
        const char* title;
        const char* detail;
        bool pulse;
        bool scan;
        // Read only in rows where scan is true.
        bool scanEnabled;
    } table[] = {
        {CaptureStatus::idle(), true, "Starting…", "", false, false, false},
        {CaptureStatus::searching(), true, "Looking for a camera",
         "Checking every camera this computer can reach, including a phone used as a webcam.", true, true, false},
        {CaptureStatus::searching(), false, "Looking for a camera",
         "Checking every camera this computer can reach, including a phone used as a webcam.", true, false, false},
        {CaptureStatus::denied(), true, "Camera access is off",
         "This account may not open the camera. Add it to the video group and sign in again, or allow the camera in "
         "your desktop's privacy settings.",
         false, false, false},
        {CaptureStatus::noCamera(), true, "No camera found", "Connect a USB webcam, or a phone that works as a webcam.",
         false, true, true},
        {CaptureStatus::noCamera(), false, "No camera found", "Connect a USB webcam, or a phone that works as a webcam.",
         false, false, false},
        {CaptureStatus::failed(QStringLiteral("Device busy")), true, "The camera could not start", "Device busy", false,
         false, false},
        {CaptureStatus::failed({}), true, "The camera could not start", "", false, false, false},
    };
    for (const auto& row : table) {
        const std::string name = describe(row.status).toStdString() + (row.withScan ? " with scan" : " without scan");
        int scans = 0;
        ViewfinderFallback fallback;
        fallback.setOffersScan(row.withScan);
        QObject::connect(&fallback, &ViewfinderFallback::scanRequested, [&scans] { ++scans; });
        fallback.setStatus(row.status);
        fallback.resize(600, 500);
        // isVisible() on a child is false until its parent is shown, so the pulse check needs
        // this.
        fallback.show();
        EXPECT_EQ(fallback.titleText(), QString::fromUtf8(row.title)) << name;
        EXPECT_EQ(fallback.detailText(), QString::fromUtf8(row.detail)) << name;
        EXPECT_EQ(fallback.pulse()->isVisible(), row.pulse) << name;
        // An assertion, because the lines below use the button through this pointer.
        ASSERT_EQ(fallback.scanButton() != nullptr, row.scan) << name;
        if (row.scan) {
            EXPECT_EQ(fallback.scanButton()->isEnabled(), row.scanEnabled) << name;
            // A disabled button ignores the click: the searching row with a scan button expects 0
            // scans, the noCamera one expects 1.
            QTest::mouseClick(fallback.scanButton(), Qt::LeftButton);
            EXPECT_EQ(scans, row.scanEnabled ? 1 : 0) << name;
        }
    }
}

TEST(ViewfinderFallbackTest, ThePrivacyButtonOpensGnomesCameraPageOnlyWhereThereIsOne) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString received = bin.filePath(QStringLiteral("arguments"));
    {
        QFile fake(bin.filePath(QStringLiteral("gnome-control-center")));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        // The script writes one argument per line to a .tmp file and then renames it, so once the
        // awaited file exists its content is complete.
        fake.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                       .arg(received)
                       .toUtf8());
        // Linux refuses to execute a file that is still open for writing.
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    {
        // The fake's directory comes first so that it is found before an installed one; the old
        // PATH stays because the script calls mv.
        ScopedEnv path("PATH", bin.path().toUtf8() + ':' + qgetenv("PATH"));
        // The variable is a colon-separated list, and GNOME is its second entry here.
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        ViewfinderFallback fallback;
        fallback.setOffersScan(true);
        fallback.setStatus(CaptureStatus::denied());
        fallback.show();
        EXPECT_EQ(fallback.scanButton(), nullptr) << "never a scan button when access is off";
        ASSERT_NE(fallback.privacyButton(), nullptr);
        EXPECT_EQ(fallback.privacyButton()->text(), "Open Privacy Settings");
        QTest::mouseClick(fallback.privacyButton(), Qt::LeftButton);
        // The click starts a separate process, so its output arrives some time later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(received); }, 10000));
        QFile arguments(received);
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        EXPECT_EQ(arguments.readAll(), "camera\n");
    }
    {
        // The fake can still be found here, which leaves the desktop's name as the reason for the
        // missing button.
        ScopedEnv path("PATH", bin.path().toUtf8() + ':' + qgetenv("PATH"));
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
        ViewfinderFallback fallback;
        fallback.setStatus(CaptureStatus::denied());
        EXPECT_EQ(fallback.privacyButton(), nullptr) << "another desktop";
    }
    {
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
        ScopedEnv path("PATH", "/nonexistent");
        ViewfinderFallback fallback;
        fallback.setStatus(CaptureStatus::denied());
        EXPECT_EQ(fallback.privacyButton(), nullptr) << "no control centre installed";
    }
}

// Ring n starts at n × 0.7 s and a round lasts 2.1 s. Ring 2 at 1.0 s is still before its start at
// 1.4 s, so it rests at scale 0.7 and opacity 0.8; ring 0 at 2.1 s is back at those values.
TEST(ScanningPulseTest, RingsStartSevenTenthsApartAndTheIrisTurnsEveryEightSeconds) {
    const struct {
        int ring;
        double seconds;
        double scale;
        double opacity;
    } table[] = {
        {0, 0.0, 0.7, 0.8}, {2, 1.4, 0.7, 0.8}, {2, 1.0, 0.7, 0.8}, {1, 0.7, 0.7, 0.8},
        {0, 2.1, 0.7, 0.8},  // starts again small and visible
    };
    for (const auto& row : table) {
        const ScanningPulse::Ring state = ScanningPulse::ring(row.ring, row.seconds);
        EXPECT_NEAR(state.scale, row.scale, 1e-9) << row.ring << " at " << row.seconds;
        EXPECT_NEAR(state.opacity, row.opacity, 1e-9) << row.ring << " at " << row.seconds;
    }
    EXPECT_GT(ScanningPulse::ring(2, 1.5).scale, 0.7) << "ring 2 grows once 1.4 s have passed";
    // One millisecond before the round ends the ring is only close to its final scale of 2.4 and
    // opacity of 0, hence the wider tolerance.
    EXPECT_NEAR(ScanningPulse::ring(0, 2.099).scale, 2.4, 0.01);
    EXPECT_NEAR(ScanningPulse::ring(0, 2.099).opacity, 0.0, 0.01);
    // 4 s of an 8 s turn is 180 degrees; at 8 s the angle wraps to 0 instead of reaching 360.
    EXPECT_NEAR(ScanningPulse::irisDegrees(4), 180, 1e-9);
    EXPECT_NEAR(ScanningPulse::irisDegrees(8), 0, 1e-9) << "one full turn";

    ScopedTimeScale frozen{0};
    ScanningPulse pulse;
    pulse.show();
    EXPECT_EQ(pulse.seconds(), 0.0) << "a time scale of 0 holds the pulse still";
}

}  // namespace
