// The one place that picks the desktop's key grabber and tray item: where the
// platform offers neither, a stand-in says why or quietly keeps its state.
#include "menubar/status_item_loader.h"
#include "platform/session/key_grabber_loader.h"
#include "platform/keys/key_positions.h"
#include "support/private_session_bus.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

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
        QProcessEnvironment session;
        session.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(c.session));
        const QDBusConnection connection = bus.connect(QStringLiteral("key-grabber-choice"));
        const auto grabber = loadKeyGrabber(
            KeyChoiceFacts::ask(SessionFacts::read(session, QGuiApplication::platformName()), connection,
                                kShortcutsPortalLimit),
            connection);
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
    const auto item = loadStatusItem();
    QPixmap picture(16, 16);
    picture.fill(Qt::black);
    item->setIcon(QIcon(picture));
    item->setToolTip(QStringLiteral("Orlune"));
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_EQ(item->toolTip(), QStringLiteral("Orlune"));
    EXPECT_TRUE(item->geometry().isEmpty());
}

}  // namespace
