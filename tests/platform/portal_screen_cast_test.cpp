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
#include <optional>

namespace {

using namespace std::chrono_literals;

// Each test gets a bus, a fake portal and a blocking client of its own. The order of the members
// matters: the portal and the client are built from the bus, so it must come first, and being
// destroyed in reverse it also goes last.
class PortalScreenCastTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
        ASSERT_TRUE(portal.registered());
    }

    // Ten seconds bound the start, so an answer that stays away ends in an error instead of
    // hanging the test.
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
    EXPECT_EQ(selection.value(QStringLiteral("types")).toUInt(), 1u) << "a monitor, never a window in its place";
    EXPECT_EQ(selection.value(QStringLiteral("persist_mode")).toUInt(), 2u) << "kept until revoked";
    EXPECT_EQ(selection.value(QStringLiteral("cursor_mode")).toUInt(), 2u) << "the pointer drawn in";
    EXPECT_FALSE(selection.contains(QStringLiteral("restore_token")));

    // This empties the pointer held inside the result and so destroys the session object; the
    // result itself still counts as having a value.
    cast->reset();
    ASSERT_TRUE(spinUntil([&] { return portal.closedSessions().size() == 1; }));
}

TEST_F(PortalScreenCastTest, AMonitorOrAWindowIsAskedForAsChosenAndAWindowOnlyWhereThePortalOffersWindows) {
    using Source = PortalScreenCast::Source;
    struct Case {
        uint offered;  // AvailableSourceTypes
        Source source;
        // The types are bits, 1 for a monitor and 2 for a window.
        std::optional<uint> asked;  // SelectSources' types; none: nothing is asked
    };
    // A window is asked for only where the offer contains bit 2: 3 and 7 do, 1 and 0 do not. A
    // monitor is asked for in any case, even where the offer is 0.
    for (const Case& test : {Case{1, Source::monitor, 1}, Case{3, Source::monitor, 1}, Case{0, Source::monitor, 1},
                             Case{3, Source::window, 2}, Case{7, Source::window, 2}, Case{1, Source::window, {}},
                             Case{0, Source::window, {}}}) {
        FakePortal::Script script;
        script.sourceTypes = test.offered;
        portal.setScript(script);
        // The portal keeps its selections across the cases, so each case is judged by what it adds
        // to this count.
        const auto before = portal.selections().size();
        PortalScreenCast::Options options;
        options.source = test.source;
        auto cast = start(options);
        if (!test.asked) {
            ASSERT_FALSE(cast.has_value()) << "offered " << test.offered;
            EXPECT_EQ(cast.error(), PortalScreenCast::windowsNotOffered());
            // The portal was not asked to select anything, so the message must not claim that it
            // refused.
            EXPECT_FALSE(cast.error().errorDescription().contains(QStringLiteral("refused")));
            EXPECT_EQ(portal.selections().size(), before) << "a window was asked of a portal without windows";
            continue;
        }
        ASSERT_TRUE(cast.has_value()) << qPrintable(cast.error().errorDescription());
        ASSERT_EQ(portal.selections().size(), before + 1);
        EXPECT_EQ(portal.selections().back().value(QStringLiteral("types")).toUInt(), *test.asked)
            << "offered " << test.offered;
    }
}

TEST_F(PortalScreenCastTest, TheDesktopsAnswersBecomeErrorsAndLeaveNoSessionOpen) {
    struct Case {
        FakePortal::Answer answer;
        PortalError::Kind kind;
    };
    // Three starts fail but only two closings are expected below, because the D-Bus error leaves
    // no session behind to close.
    for (const Case& test : {Case{FakePortal::Answer::cancel, PortalError::Kind::cancelled},
                             Case{FakePortal::Answer::fail, PortalError::Kind::failed},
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
    // A second bus is started, since the fixture's own already carries a fake portal.
    PrivateSessionBus empty;
    BlockingPortal nobody(empty.connect(QStringLiteral("screen-cast-lonely")));
    const auto cast = PortalScreenCast::start(nobody, {}, 5s);
    ASSERT_FALSE(cast.has_value());
    EXPECT_EQ(cast.error().kind(), PortalError::Kind::missing);
}

TEST_F(PortalScreenCastTest, TheDesktopClosingTheSessionIsReportedOnce) {
    // The first option is whether the pointer is drawn, the second the restore token; an empty
    // token means that none is sent.
    auto cast = start({false, {}});
    ASSERT_TRUE(cast.has_value());
    EXPECT_EQ(portal.selections().front().value(QStringLiteral("cursor_mode")).toUInt(), 1u) << "the pointer hidden";
    // With a direct connection the slot runs on whichever thread emits the signal, so the counter
    // is atomic and this thread can poll it.
    std::atomic<int> closings = 0;
    QObject::connect(cast->get(), &PortalScreenCast::closedByDesktop, cast->get(), [&] { ++closings; },
                     Qt::DirectConnection);
    portal.closeSessions();
    ASSERT_TRUE(spinUntil([&] { return closings == 1; }));
    EXPECT_TRUE((*cast)->isClosed()) << "a listener that comes late reads it";
    // Dropping the object now must neither send a close for a session that is already gone nor
    // report a second closing.
    cast->reset();
    EXPECT_TRUE(portal.closedSessions().isEmpty()) << "the desktop's closed session is not closed again";
    EXPECT_EQ(closings, 1);
}

TEST_F(PortalScreenCastTest, ARestoreTokenIsPassedOnAndOneThePortalFailsIsDroppedForAFreshChoice) {
    // This portal accepts the token, so one selection carrying it is enough; the cases below cover
    // portals that do not.
    auto kept = start({true, QStringLiteral("restore-7")});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(portal.selections().back().value(QStringLiteral("restore_token")).toString(),
              QStringLiteral("restore-7"));
    kept->reset();

    struct Case {
        const char* name;
        // The two ways of failing are exclusive: either the request is answered with a failure, or
        // the call itself returns an error. Both must lead to a second try without the token.
        bool answersFailure;  // else the call fails with an error
    };
    // The kept session above accounts for the first closing. Each case adds the failed session and
    // the fresh one, so the count goes from 1 to 3 and then to 5.
    int closed = 1;
    for (const Case& test : {Case{"answered 2", true}, Case{"a D-Bus error", false}}) {
        FakePortal::Script rejecting;
        rejecting.refusesRestoreTokens = test.answersFailure;
        rejecting.rejectsRestoreTokensByError = !test.answersFailure;
        portal.setScript(rejecting);
        const auto before = portal.selections().size();
        auto fresh = start({true, QStringLiteral("restore-7")});
        ASSERT_TRUE(fresh.has_value()) << test.name << ": " << qPrintable(fresh.error().errorDescription());
        const auto selections = portal.selections();
        // In the first case one selection exists beforehand, so there must be three now: index 1
        // with the token and index 2 without it.
        ASSERT_EQ(selections.size(), before + 2) << test.name;
        EXPECT_TRUE(selections.at(before).contains(QStringLiteral("restore_token"))) << test.name;
        EXPECT_FALSE(selections.at(before + 1).contains(QStringLiteral("restore_token"))) << test.name;
        // The fresh choice must bring a token of its own, or the caller would have nothing to
        // replace the rejected one with.
        EXPECT_FALSE((*fresh)->restoreToken().isEmpty()) << test.name;
        fresh->reset();
        closed += 2;
        ASSERT_TRUE(spinUntil([&] { return portal.closedSessions().size() == closed; }))
            << test.name << ": the failed session and the fresh one are closed";
    }
}

// The second try is only for a rejected token. Without one, asking again would merely show the
// user the same question twice, so exactly one selection is expected.
TEST_F(PortalScreenCastTest, AFailureWithoutATokenIsNotAskedAgain) {
    FakePortal::Script failing;
    failing.answer = FakePortal::Answer::fail;
    portal.setScript(failing);
    const auto cast = start();
    ASSERT_FALSE(cast.has_value());
    EXPECT_EQ(cast.error().kind(), PortalError::Kind::failed);
    EXPECT_EQ(portal.selections().size(), 1);
    EXPECT_FALSE(cast.error().errorDescription().contains(QStringLiteral("refused")))
        << qPrintable(cast.error().errorDescription());
}

}  // namespace
