// SIGTERM and SIGHUP reach the application as a Qt signal on its own thread
// instead of ending the process.
#include "platform/system/termination_signals.h"
#include "support/spin_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Each test raises real signals in the test process itself, so a TerminationSignals object has to
// be listening before raise() is called. A QSignalSpy records what arrives, and spinUntil waits
// for it, as the Qt signal may come after raise() has returned. The handlers belong to the process
// and not to the object, which is why each object lives only as long as its test, loop pass or
// block.
TEST(TerminationSignalsTest, SigtermAndSighupArriveAsASignalAndTheProcessLivesOn) {
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        TerminationSignals signals;
        // An ASSERT, as going on without a listener would let the default action of SIGTERM end
        // the whole test run.
        ASSERT_TRUE(signals.isListening());
        QSignalSpy received(&signals, &TerminationSignals::received);
        ASSERT_EQ(::raise(signalNumber), 0);
        ASSERT_TRUE(spinUntil([&] { return received.size() >= 1; }));
        EXPECT_EQ(received.size(), 1);
        EXPECT_EQ(received.front().front().toInt(), signalNumber);
    }
}

TEST(TerminationSignalsTest, TwoArrivalsAreTwoSignalsAndOnlyOneObjectListens) {
    TerminationSignals signals;
    TerminationSignals second;
    EXPECT_TRUE(signals.isListening());
    EXPECT_FALSE(second.isListening()) << "the signals have one listener at a time";
    QSignalSpy received(&signals, &TerminationSignals::received);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_TRUE(spinUntil([&] { return received.size() >= 2; }));
    EXPECT_EQ(received.size(), 2);
}

TEST(TerminationSignalsTest, GoneItGivesTheSignalsBackToTheirEarlierHandling) {
    struct sigaction before {};
    // A null new action only reads the current handling.
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        TerminationSignals signals;
        ASSERT_TRUE(signals.isListening());
        struct sigaction during {};
        ASSERT_EQ(::sigaction(SIGTERM, nullptr, &during), 0);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
