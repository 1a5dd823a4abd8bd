/*
 * Runs portal requests against a fake portal on a private session bus and checks how each one
 * ends. The fixture's helper makes a request, spins until its finished signal has filled in a
 * result, and hands that result to the test, so the response cases and the empty-bus case share
 * one path. The last test keeps the request in its own hands instead, because it must destroy it
 * before an answer arrives. A fake portal has to be registered on the bus before the request is
 * called, or the outcome is that of a missing portal.
 */
#include "platform/portal/portal_request.h"
#include "support/portal/fake_portal.h"
#include "support/private_session_bus.h"
#include "support/spin_until.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(PortalRequestTest, TheRequestPathFollowsTheSenderAndToken) {
    // The sender's leading colon is dropped and its dot becomes an underscore, so :1.42 turns into
    // the path element 1_42; the token follows unchanged as the last element.
    EXPECT_EQ(PortalRequest::predictedPath(QStringLiteral(":1.42"), QStringLiteral("orlune_7")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/orlune_7"));
    // Requests from one connection differ in their paths only by the token, so a repeated token
    // would give two requests the same path.
    EXPECT_NE(PortalRequest::freshToken(), PortalRequest::freshToken());
}

// A request over the test's own bus, against a fake portal scripted per case.
class PortalRequestOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
        client = bus.connect(QStringLiteral("portal-request-client"));
        ASSERT_TRUE(client.isConnected());
    }

    // Calls the screenshot method and waits for the answer.
    std::optional<PortalRequest::Result> screenshot() {
        // The request lives only for this call, so every case starts with a new object.
        PortalRequest request(client);
        std::optional<PortalRequest::Result> result;
        int answers = 0;
        QObject::connect(&request, &PortalRequest::finished, [&](const PortalRequest::Result& answer) {
            result = answer;
            ++answers;
        });
        request.call(QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"), {QString()},
                     {{QStringLiteral("interactive"), false}});
        // The outcome of the wait is not checked here: if it runs out, the result stays empty and
        // the caller's own assertion reports it with the name of its case.
        spinUntil([&] { return result.has_value(); });
        EXPECT_LE(answers, 1);
        return result;
    }

    PrivateSessionBus bus;
    QDBusConnection client{QStringLiteral("not connected")};
};

TEST_F(PortalRequestOnBus, ResponseCodesBecomeResultsOrErrors) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    struct Case {
        const char* name;
        FakePortal::Answer answer;
        // With this set, the answer is sent ahead of the method's reply. A request that began
        // listening only after the reply would miss it, which is why the path must be known
        // beforehand.
        bool answersBeforeReplying;
        std::optional<PortalError::Kind> error;
    };
    const Case cases[] = {
        {"success", FakePortal::Answer::success, false, std::nullopt},
        {"success overtaking the reply", FakePortal::Answer::success, true, std::nullopt},
        {"cancelled", FakePortal::Answer::cancel, false, PortalError::Kind::cancelled},
        {"failed", FakePortal::Answer::fail, false, PortalError::Kind::failed},
        {"method missing", FakePortal::Answer::dbusError, false, PortalError::Kind::missing},
    };
    // One portal serves all the cases, so the checks after the loop see the options of the last
    // call and the closings of the whole run.
    FakePortal portal(bus.address());
    ASSERT_TRUE(portal.registered());
    for (const Case& test : cases) {
        FakePortal::Script script = FakePortal::Script::answering(test.answer, picture);
        script.answersBeforeReplying = test.answersBeforeReplying;
        portal.setScript(script);
        const auto result = screenshot();
        ASSERT_TRUE(result.has_value()) << test.name << ": no answer";
        if (test.error) {
            ASSERT_FALSE(result->has_value()) << test.name;
            EXPECT_EQ(result->error().kind(), *test.error) << test.name;
            EXPECT_EQ(result->error().isCancelled(), *test.error == PortalError::Kind::cancelled) << test.name;
        } else {
            ASSERT_TRUE(result->has_value()) << test.name << ": " << qPrintable(result->error().errorDescription());
            EXPECT_TRUE((*result)->value(QStringLiteral("uri")).toString().startsWith(QStringLiteral("file://")));
        }
    }
    EXPECT_TRUE(portal.lastOptions().contains(QStringLiteral("handle_token")));
    EXPECT_EQ(portal.lastOptions().value(QStringLiteral("interactive")).toBool(), false);
    EXPECT_TRUE(portal.closedRequests().isEmpty()) << "answered requests are not closed";
}

TEST_F(PortalRequestOnBus, NoPortalOnTheBusIsMissing) {
    const auto result = screenshot();
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().kind(), PortalError::Kind::missing);
}

TEST_F(PortalRequestOnBus, DroppingAnOpenRequestClosesIt) {
    FakePortal portal(bus.address(), FakePortal::Script::answering(FakePortal::Answer::silent));
    ASSERT_TRUE(portal.registered());
    QString token;
    {
        // The inner scope ends the request's life while the portal is still silent; the token is
        // copied out first because the path is needed afterwards.
        PortalRequest request(client);
        bool finished = false;
        QObject::connect(&request, &PortalRequest::finished, [&] { finished = true; });
        request.call(QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"), {QString()},
                     {});
        // The call must have reached the portal before the scope ends, or there would be no token
        // to read and no open request to close.
        ASSERT_TRUE(spinUntil([&] { return portal.calls() == 1; }));
        token = portal.lastOptions().value(QStringLiteral("handle_token")).toString();
        EXPECT_FALSE(finished);
    }
    // The expected path is rebuilt from the client's bus name and the token the portal received,
    // so the close has to name exactly the request that was opened.
    const QString expected = PortalRequest::predictedPath(client.baseService(), token);
    EXPECT_TRUE(spinUntil([&] { return portal.closedRequests() == QStringList{expected}; }))
        << qPrintable(portal.closedRequests().join(QLatin1Char(' ')));
}

}  // namespace
