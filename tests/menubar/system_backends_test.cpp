// The one place that picks the desktop's key grabber and tray item: where the
// platform offers neither, a stand-in says why or quietly keeps its state.
#include "menubar/status_item.h"
#include "platform/keys/global_key_grabber.h"
#include "platform/keys/key_positions.h"
#include "support/private_session_bus.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

class SessionType {
public:
    explicit SessionType(const char* value) : saved_(qgetenv("XDG_SESSION_TYPE")) {
        qputenv("XDG_SESSION_TYPE", value);
    }
    ~SessionType() { qputenv("XDG_SESSION_TYPE", saved_); }

private:
    QByteArray saved_;
};

TEST(SystemBackends, KeyGrabberRefusesWithTheReasonOfTheSession) {
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("offscreen"));
    struct Case {
        const char* session;
        KeyGrabError expected;
    };
    // A bus of the test's own, where no desktop portal answers whatever the
    // machine has installed.
    PrivateSessionBus bus;
    for (const Case& c : {Case{"x11", KeyGrabError::noConnection}, Case{"wayland", KeyGrabError::needsX11}}) {
        SCOPED_TRACE(c.session);
        const SessionType session(c.session);
        const auto grabber = GlobalKeyGrabber::system(bus.connect(QStringLiteral("key-grabber-choice")));
        EXPECT_EQ(grabber->sessionRefusal(), c.expected) << "known before any request";
        const auto opened = grabber->open([](int) {});
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), c.expected);
        const auto grabbed = grabber->grab({0, 8, KeyPositions::kCtrl | KeyPositions::kAlt, QStringLiteral("capture"), {}});
        ASSERT_FALSE(grabbed);
        EXPECT_EQ(grabbed.error(), c.expected);
        grabber->close();
    }
}

TEST(SystemBackends, StatusItemWithoutATrayKeepsItsPictureAndIsShownNowhere) {
    const auto item = StatusItem::system();
    QPixmap picture(16, 16);
    picture.fill(Qt::black);
    item->setIcon(QIcon(picture));
    item->setToolTip(QStringLiteral("Orlune"));
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_EQ(item->toolTip(), QStringLiteral("Orlune"));
    EXPECT_TRUE(item->geometry().isEmpty());
}

}  // namespace
