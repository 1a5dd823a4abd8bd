// System-wide keys through the desktop's GlobalShortcuts portal, against a
// fake portal on a bus of the test's own: which grabber a session gets, the
// binding, presses, and the ways the desktop ends it.
#include "platform/session/key_grabber_loader.h"
#include "platform/keys/key_positions.h"
#include "platform/portal/portal_key_grabber.h"
#include "platform/portal/portal_request.h"
#include "support/portal/fake_portal.h"
#include "support/private_session_bus.h"
#include "support/spin_until.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The modifiers are bit flags, so a combination is their bitwise or.
constexpr uint32_t kCtrlAlt = KeyPositions::kCtrl | KeyPositions::kAlt;

TEST(PortalKeyGrabberTriggers, StoredCombinationsAreWrittenInTheSharedNotation) {
    // An empty trigger means that the key code cannot be written in the notation.
    struct Case {
        uint32_t keyCode;
        uint32_t modifiers;
        std::optional<QString> trigger;
    };
    // A trigger lists its modifiers first and the key last, joined by plus signs, and Super is
    // written LOGO. Letters are in lower case, other keys go by names such as Return or Page_Up.
    // Key code 122 with Shift becomes SHIFT+F1.
    const Case cases[]{
        {8, kCtrlAlt, QStringLiteral("CTRL+ALT+c")},
        {21, kCtrlAlt, QStringLiteral("CTRL+ALT+4")},
        {15, KeyPositions::kCtrl | KeyPositions::kShift | KeyPositions::kSuper, QStringLiteral("CTRL+SHIFT+LOGO+r")},
        {122, KeyPositions::kShift, QStringLiteral("SHIFT+F1")},
        {49, KeyPositions::kSuper, QStringLiteral("LOGO+space")},
        {36, KeyPositions::kAlt, QStringLiteral("ALT+Return")},
        {116, KeyPositions::kCtrl, QStringLiteral("CTRL+Page_Up")},
        {10, kCtrlAlt, std::nullopt},  // no key at that position here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortalKeyGrabber::preferredTrigger(c.keyCode, c.modifiers), c.trigger) << "key code " << c.keyCode;
    }
}

// Each test gets a fresh bus, a fake portal on it and a grabber that talks to the bus as a
// separate client. What the grabber calls back with is gathered in presses and answers, which the
// tests wait on.
class PortalKeyGrabberTest : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running. Version 1 makes the fake
    // portal serve shortcuts, while version 0 stands for a desktop without them.
    void SetUp() override {
        if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
        ASSERT_TRUE(portal->registered());
        FakePortal::Script script;
        script.shortcutsVersion = 1;
        portal->setScript(script);
    }

    // setScript is handed a whole new script, so the version has to be set again here. Otherwise
    // it would be left at the default of Script.
    void setAnswer(FakePortal::Answer answer, QMap<QString, QString> assigned = {}) {
        FakePortal::Script script;
        script.shortcutsVersion = 1;
        script.answer = answer;
        script.assignedTriggers = std::move(assigned);
        portal->setScript(script);
    }

    // Opens the grabber, grabs capture (Ctrl+Alt+C) and a region shot
    // (Ctrl+Alt+4) under ids 0 and 2, and commits them.
    void bind() {
        // A failed ASSERT leaves only bind, not the test that called it. The caller notices
        // because no answer has arrived when it waits for one.
        ASSERT_TRUE(grabber.open([this](int id) { presses.push_back(id); }));
        ASSERT_TRUE(grabber.grab({0, 8, kCtrlAlt, QStringLiteral("capture"), QStringLiteral("Take a photo")}));
        // The ids leave a gap on purpose of the check: the second shortcut has id 2 but position
        // 1, so a press reported by position would be told apart from one reported by id.
        ASSERT_TRUE(grabber.grab({2, 21, kCtrlAlt, QStringLiteral("shotRegion"), QStringLiteral("Screenshot a region")}));
        // This callback can run more than once for one commit: first with the outcome of the
        // binding, and again with an error if the desktop later ends the session. Hence a list of
        // answers and not a single value.
        grabber.commit([this](const std::expected<GlobalKeyGrabber::Triggers, KeyGrabError>& answer) {
            answers.push_back(answer);
        });
    }

    // Declared first and so destroyed last, which keeps the bus running while the portal and the
    // grabber are taken down.
    PrivateSessionBus bus;
    // Held by pointer so that a test can destroy the portal in the middle of a run and make it
    // leave the bus.
    std::unique_ptr<FakePortal> portal = std::make_unique<FakePortal>(bus.address());
    PortalKeyGrabber grabber{bus.connect(QStringLiteral("key-grabber-client"))};
    std::vector<int> presses;
    std::vector<std::expected<GlobalKeyGrabber::Triggers, KeyGrabError>> answers;
};

TEST_F(PortalKeyGrabberTest, AWaylandSessionTakesThePortalWhereItServesShortcuts) {
    QProcessEnvironment wayland;
    wayland.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    struct Case {
        uint version;
        std::optional<KeyGrabError> refusal;
    };
    for (const Case& c : {Case{1, std::nullopt}, Case{0, KeyGrabError::needsX11}}) {
        FakePortal::Script script;
        script.shortcutsVersion = c.version;
        portal->setScript(script);
        const QDBusConnection connection = bus.connect(QStringLiteral("key-grabber-choice"));
        // The environment and platform name are passed in, so the choice does not depend on the
        // desktop that the tests run on.
        const auto facts = KeyChoiceFacts::ask(SessionFacts::read(wayland, QStringLiteral("offscreen")), connection,
                                               kShortcutsPortalLimit);
        const auto chosen = loadKeyGrabber(facts, connection);
        // Even where no shortcuts can be had, a grabber object comes back. It states its reason
        // through sessionRefusal, and its open fails.
        EXPECT_EQ(chosen->sessionRefusal(), c.refusal) << "version " << c.version;
        EXPECT_EQ(chosen->open([](int) {}).has_value(), !c.refusal.has_value()) << "version " << c.version;
        chosen->close();
    }
}

TEST_F(PortalKeyGrabberTest, ThePortalIsAskedOnlyWhereTheChoiceTurnsOnIt) {
    FakePortal::Script script;
    script.shortcutsVersion = 1;
    portal->setScript(script);
    QProcessEnvironment forcedX11;
    forcedX11.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    // This variable forces the X11 backend although the session type says Wayland, which settles
    // the choice before the portal matters.
    forcedX11.insert(QStringLiteral("ORLUNE_KEY_BACKEND"), QStringLiteral("x11"));
    QProcessEnvironment x11;
    x11.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    const QDBusConnection connection = bus.connect(QStringLiteral("key-grabber-choice"));
    for (const QProcessEnvironment& environment : {forcedX11, x11}) {
        const auto facts = KeyChoiceFacts::ask(SessionFacts::read(environment, QStringLiteral("xcb")), connection,
                                               kShortcutsPortalLimit);
        // The fake portal does serve version 1, so a 0 here shows that it was not asked.
        EXPECT_EQ(facts.shortcutsPortal, 0u);
        EXPECT_EQ(chooseKeyBackend(facts), KeyBackend::x11);
    }
}

TEST_F(PortalKeyGrabberTest, TheShortcutsAreBoundTogetherAndAPressRunsTheRightOne) {
    // The desktop picks its own trigger for the region shot only. The answer must then give
    // Super+P for id 2 and fall back to the requested CTRL+ALT+c for id 0.
    setAnswer(FakePortal::Answer::success, {{QStringLiteral("shotRegion"), QStringLiteral("Super+P")}});
    bind();
    ASSERT_TRUE(spinUntil([&] { return !answers.empty(); }));
    ASSERT_TRUE(answers.front().has_value()) << qPrintable(errorDescription(answers.front().error()));
    // The desktop's own choice is reported where it made one.
    EXPECT_EQ(*answers.front(), (GlobalKeyGrabber::Triggers{{0, QStringLiteral("CTRL+ALT+c")},
                                                            {2, QStringLiteral("Super+P")}}));

    const auto bound = portal->boundShortcuts();
    ASSERT_EQ(bound.size(), 2);
    EXPECT_EQ(bound[0].id, QStringLiteral("capture"));
    EXPECT_EQ(bound[0].properties.value(QStringLiteral("description")).toString(), QStringLiteral("Take a photo"));
    EXPECT_EQ(bound[0].properties.value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("CTRL+ALT+c"));
    EXPECT_EQ(bound[1].id, QStringLiteral("shotRegion"));
    EXPECT_EQ(bound[1].properties.value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("CTRL+ALT+4"));

    const QString session = portal->shortcutsSession();
    ASSERT_FALSE(session.isEmpty());
    // The portal knows shortcuts by their string ids, so the grabber has to turn shotRegion back
    // into the number 2 it was grabbed under.
    portal->activate(session, QStringLiteral("shotRegion"));
    ASSERT_TRUE(spinUntil([&] { return !presses.empty(); }));
    EXPECT_EQ(presses, std::vector<int>{2});

    grabber.close();
    // The close reaches the portal over the bus, so it has to be waited for.
    ASSERT_TRUE(spinUntil([&] { return portal->closedSessions().contains(session); }));
}

TEST_F(PortalKeyGrabberTest, OnlyThePortalsPressesOfThisSessionCount) {
    bind();
    ASSERT_TRUE(spinUntil([&] { return !answers.empty(); }));
    const QString session = portal->shortcutsSession();
    // Another session of the portal's, and the same press sent by a client
    // that is not the portal.
    portal->activate(session + QStringLiteral("_other"), QStringLiteral("capture"));
    // A second connection has a bus name of its own. The forged signal matches the portal's in
    // path, interface, member and session, which leaves the sender as the difference to go by.
    QDBusConnection impostor = bus.connect(QStringLiteral("impostor"));
    QDBusMessage forged = QDBusMessage::createSignal(QString::fromLatin1(PortalRequest::kPath),
                                                     QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                     QStringLiteral("Activated"));
    forged << QVariant::fromValue(QDBusObjectPath(session)) << QStringLiteral("capture") << qulonglong(1)
           << QVariantMap();
    ASSERT_TRUE(impostor.send(forged));
    // A round trip to the bus from the impostor: the bus has passed its
    // signal on before the portal's press below.
    ASSERT_TRUE(impostor.interface()->isServiceRegistered(QString::fromLatin1(PortalRequest::kService)));
    // The genuine press comes last and is for the other shortcut. Had either earlier signal been
    // let through, presses would hold a 0 from capture.
    portal->activate(session, QStringLiteral("shotRegion"));
    ASSERT_TRUE(spinUntil([&] { return !presses.empty(); }));
    EXPECT_EQ(presses, std::vector<int>{2}) << "only the portal's press of this session";
}

TEST_F(PortalKeyGrabberTest, ABindingTurnedDownOrRefusedSaysWhyAndLeavesNoSession) {
    struct Case {
        FakePortal::Answer answer;
        KeyGrabError why;
    };
    for (const Case& c : {Case{FakePortal::Answer::cancel, KeyGrabError::declined},
                          Case{FakePortal::Answer::fail, KeyGrabError::refused}}) {
        setAnswer(c.answer);
        // Without this, the answer of the previous row would end the wait below at once and be
        // checked in place of the new one.
        answers.clear();
        bind();
        ASSERT_TRUE(spinUntil([&] { return !answers.empty(); }));
        ASSERT_FALSE(answers.front().has_value());
        EXPECT_EQ(answers.front().error(), c.why);
        // The portal has a session to close even though the binding failed, and the same grabber
        // must be able to bind again for the next row.
        const QString session = portal->shortcutsSession();
        grabber.close();
        ASSERT_TRUE(spinUntil([&] { return portal->closedSessions().contains(session); }));
    }
}

TEST_F(PortalKeyGrabberTest, TheDesktopEndingTheSessionOrLeavingTheBusUnbindsEverything) {
    struct Case {
        const char* how;
        std::function<void()> end;
    };
    const Case cases[]{
        {"session closed", [this] { portal->closeSessions(); }},
        {"portal gone", [this] { portal.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (!portal) {
            portal = std::make_unique<FakePortal>(bus.address());
            ASSERT_TRUE(portal->registered());
            setAnswer(FakePortal::Answer::success);
        }
        // On the first pass the grabber has not been opened yet, so close has to accept that. On
        // the second it clears what the previous row left behind.
        grabber.close();
        answers.clear();
        bind();
        // The binding must be complete before the desktop ends it, so that the second answer can
        // only be about the ending.
        ASSERT_TRUE(spinUntil([&] { return answers.size() == 1; }));
        ASSERT_TRUE(answers.front().has_value());
        c.end();
        ASSERT_TRUE(spinUntil([&] { return answers.size() == 2; }));
        ASSERT_FALSE(answers.back().has_value());
        EXPECT_EQ(answers.back().error(), KeyGrabError::ended);
    }
}

}  // namespace
