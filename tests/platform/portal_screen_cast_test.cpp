// A screen-cast session through the desktop's ScreenCast portal, against a
// fake portal on a bus of the test's own.
#include "platform/portal/blocking_portal.h"
#include "platform/portal/portal_screen_cast.h"
#include "support/portal/fake_portal.h"
#include "support/private_session_bus.h"
#include "support/spin_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono_literals;

class PortalScreenCastTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
        ASSERT_TRUE(portal.registered());
    }

    auto start(PortalScreenCast::Options options = {}) { return PortalScreenCast::start(blocking, options, 10s); }

    PrivateSessionBus bus;
    FakePortal portal{bus.address()};
    BlockingPortal blocking{bus.connect(QStringLiteral("screen-cast-client"))};
};

TEST_F(PortalScreenCastTest, ASessionSharesOneMonitorKeptForNextTimeAndClosesWhenDropped) {
    auto cast = start();
    ASSERT_TRUE(cast.has_value()) << qPrintable(cast.error().errorDescription());
    ASSERT_EQ((*cast)->streams().size(), 1u);
    EXPECT_EQ((*cast)->streams().front(), (ScreenCastStream{42, QRect(0, 0, 640, 360)}));
    EXPECT_GE((*cast)->pipeWireFd(), 0);
    EXPECT_EQ((*cast)->restoreToken(), QStringLiteral("restore-1"));

    ASSERT_EQ(portal.selections().size(), 1);
    const QVariantMap selection = portal.selections().front();
    EXPECT_EQ(selection.value(QStringLiteral("types")).toUInt(), 3u) << "a monitor or, as offered, a window";
    EXPECT_EQ(selection.value(QStringLiteral("persist_mode")).toUInt(), 2u) << "kept until revoked";
    EXPECT_EQ(selection.value(QStringLiteral("cursor_mode")).toUInt(), 2u) << "the pointer drawn in";
    EXPECT_FALSE(selection.contains(QStringLiteral("restore_token")));

    cast->reset();
    ASSERT_TRUE(spinUntil([&] { return portal.closedSessions().size() == 1; }));
}

TEST_F(PortalScreenCastTest, WindowsAreAskedForOnlyWhereThePortalOffersThem) {
    struct Case {
        uint offered;  // AvailableSourceTypes
        uint asked;    // SelectSources' types
    };
    for (const Case& test : {Case{1, 1}, Case{3, 3}, Case{7, 3}, Case{0, 1}}) {
        FakePortal::Script script;
        script.sourceTypes = test.offered;
        portal.setScript(script);
        const auto before = portal.selections().size();
        auto cast = start();
        ASSERT_TRUE(cast.has_value()) << qPrintable(cast.error().errorDescription());
        ASSERT_EQ(portal.selections().size(), before + 1);
        EXPECT_EQ(portal.selections().back().value(QStringLiteral("types")).toUInt(), test.asked)
            << "offered " << test.offered;
    }
}

TEST_F(PortalScreenCastTest, TheDesktopsAnswersBecomeErrorsAndLeaveNoSessionOpen) {
    struct Case {
        FakePortal::Answer answer;
        PortalError::Kind kind;
    };
    for (const Case& test : {Case{FakePortal::Answer::cancel, PortalError::Kind::cancelled},
                             Case{FakePortal::Answer::fail, PortalError::Kind::refused},
                             Case{FakePortal::Answer::dbusError, PortalError::Kind::missing}}) {
        FakePortal::Script script;
        script.answer = test.answer;
        portal.setScript(script);
        const auto cast = start();
        ASSERT_FALSE(cast.has_value());
        EXPECT_EQ(cast.error().kind(), test.kind) << qPrintable(cast.error().errorDescription());
    }
    // The cancelled and the refused session were closed.
    ASSERT_TRUE(spinUntil([&] { return portal.closedSessions().size() == 2; }));
}

TEST_F(PortalScreenCastTest, NoPortalOnTheBusIsMissing) {
    PrivateSessionBus empty;
    BlockingPortal nobody(empty.connect(QStringLiteral("screen-cast-lonely")));
    const auto cast = PortalScreenCast::start(nobody, {}, 5s);
    ASSERT_FALSE(cast.has_value());
    EXPECT_EQ(cast.error().kind(), PortalError::Kind::missing);
}

TEST_F(PortalScreenCastTest, TheDesktopClosingTheSessionIsReportedOnce) {
    auto cast = start({false, {}});
    ASSERT_TRUE(cast.has_value());
    EXPECT_EQ(portal.selections().front().value(QStringLiteral("cursor_mode")).toUInt(), 1u) << "the pointer hidden";
    std::atomic<int> closings = 0;
    (*cast)->onClosed([&] { ++closings; });
    portal.closeSessions();
    ASSERT_TRUE(spinUntil([&] { return closings == 1; }));
    EXPECT_TRUE((*cast)->isClosed());
    // A watcher that comes late hears it at once.
    bool late = false;
    (*cast)->onClosed([&] { late = true; });
    EXPECT_TRUE(late);
    cast->reset();
    EXPECT_TRUE(portal.closedSessions().isEmpty()) << "the desktop's closed session is not closed again";
    EXPECT_EQ(closings, 1);
}

TEST_F(PortalScreenCastTest, ARestoreTokenIsPassedOnAndOneRefusedIsDroppedForAFreshChoice) {
    auto kept = start({true, QStringLiteral("restore-7")});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(portal.selections().back().value(QStringLiteral("restore_token")).toString(),
              QStringLiteral("restore-7"));
    kept->reset();

    FakePortal::Script refusing;
    refusing.refusesRestoreTokens = true;
    portal.setScript(refusing);
    auto fresh = start({true, QStringLiteral("restore-7")});
    ASSERT_TRUE(fresh.has_value()) << qPrintable(fresh.error().errorDescription());
    const auto selections = portal.selections();
    ASSERT_EQ(selections.size(), 3);
    EXPECT_TRUE(selections.at(1).contains(QStringLiteral("restore_token")));
    EXPECT_FALSE(selections.at(2).contains(QStringLiteral("restore_token")));
    EXPECT_EQ((*fresh)->restoreToken(), QStringLiteral("restore-2"));
    ASSERT_TRUE(spinUntil([&] { return portal.closedSessions().size() == 2; })) << "the refused session is closed";
}

}  // namespace
