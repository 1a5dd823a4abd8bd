/*
 * Checks how launches share one bus name, with separately named connections to a private bus
 * standing in for processes. A test claims or forwards through an instance, waits for the future
 * while events run, then looks at the role, the delivery result or the signal the owner emitted.
 * The last test goes without a bus.
 */
#include "platform/system/single_instance.h"
#include "support/private_session_bus.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Waits for an answer on this thread; none when it never came.
template <typename T>
std::optional<T> answerOf(QFuture<T> future) {
    // Waiting turns the event loop, so an owner on this same thread can serve the request. A
    // future can also finish with no result, and result() must not be called then.
    if (!QTest::qWaitFor([&future] { return future.isFinished(); }, 30000) || future.resultCount() == 0) return {};
    return future.result();
}

// Claims the name and waits for the bus's answer; none when it never came.
std::optional<SingleInstance::Role> claimed(SingleInstance& instance) { return answerOf(instance.claim()); }

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start"; }

    // Each "process" has a connection of its own to the private bus.
    QDBusConnection connect(const QString& name) {
        // Qt returns the existing connection for a name already in use, so each simulated process
        // needs a different name.
        QDBusConnection connection = QDBusConnection::connectToBus(bus_.address(), name);
        names_.append(name);
        return connection;
    }

    // Qt keeps named connections for the whole process. Left open, "first" would still lead the
    // next test to this test's bus.
    void TearDown() override {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    }

    PrivateSessionBus bus_;
    QStringList names_;
};

TEST_F(SingleInstanceTest, TheFirstOwnsTheNameAndALaterOneForwardsItsArguments) {
    SingleInstance first(connect(QStringLiteral("first")));
    ASSERT_EQ(claimed(first), SingleInstance::Role::primary);
    QSignalSpy requests(&first, &SingleInstance::requested);

    SingleInstance second(connect(QStringLiteral("second")));
    ASSERT_EQ(claimed(second), SingleInstance::Role::secondary);
    const auto delivered = answerOf(second.forward({QStringLiteral("orlune://record-screen")}));

    ASSERT_TRUE(delivered.has_value());
    EXPECT_TRUE(delivered->has_value()) << delivered->error().errorDescription().toStdString();
    // Nothing waits here: the signal must have been emitted by the time the forward is answered.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).at(0).toStringList(), QStringList{QStringLiteral("orlune://record-screen")});
}

TEST_F(SingleInstanceTest, RequestsAreBoundedInCountAndLength) {
    SingleInstance first(connect(QStringLiteral("first")));
    ASSERT_EQ(claimed(first), SingleInstance::Role::primary);
    QSignalSpy requests(&first, &SingleInstance::requested);

    // With a limit of N arguments, N + 6 are sent: one a character too long, then "0" to N + 4.
    // Exactly N arriving shows that the dropped one takes no place.
    QStringList flood;
    flood.append(QString(SingleInstance::kMaxArgumentLength + 1, QLatin1Char('x')));
    for (int index = 0; index < SingleInstance::kMaxArguments + 5; ++index) flood.append(QString::number(index));

    SingleInstance second(connect(QStringLiteral("second")));
    ASSERT_EQ(claimed(second), SingleInstance::Role::secondary);
    ASSERT_TRUE(answerOf(second.forward(flood)).has_value());

    ASSERT_EQ(requests.size(), 1);
    const QStringList accepted = requests.at(0).at(0).toStringList();
    EXPECT_EQ(accepted.size(), SingleInstance::kMaxArguments);
    EXPECT_EQ(accepted.first(), QStringLiteral("0"));  // the overlong one was dropped
}

TEST_F(SingleInstanceTest, TheNameIsFreeAgainOnceTheOwnerHasGone) {
    auto first = std::make_unique<SingleInstance>(connect(QStringLiteral("first")));
    ASSERT_EQ(claimed(*first), SingleInstance::Role::primary);
    // The connection stays open until TearDown, so destroying the instance must itself release the
    // name.
    first.reset();

    SingleInstance next(connect(QStringLiteral("next")));
    EXPECT_EQ(claimed(next), SingleInstance::Role::primary);
}

TEST_F(SingleInstanceTest, ForwardingToNobodyReportsFailure) {
    SingleInstance lonely(connect(QStringLiteral("lonely")), QStringLiteral("com.renholt.tamsel.absent"));
    const auto delivered = answerOf(lonely.forward({}));
    ASSERT_TRUE(delivered.has_value());
    // The outer optional says an answer came, the inner value whether delivery worked.
    ASSERT_FALSE(delivered->has_value());
    // The bus's own words go along, for the line the launch ends with.
    EXPECT_TRUE(delivered->error().errorDescription().contains(QStringLiteral("com.renholt.tamsel.absent")))
        << delivered->error().errorDescription().toStdString();
}

TEST(SingleInstanceWithoutBus, RunsAlone) {
    SingleInstance instance(QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_EQ(claimed(instance), SingleInstance::Role::alone);
}

}  // namespace
