/*
 * Checks that the main thread is told apart from standard and Qt threads, and that the assertion
 * built on this passes there and ends the process elsewhere.
 */
#include "platform/system/main_thread.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

TEST(MainThreadTest, OnlyTheApplicationThreadIsTheMainThread) {
    EXPECT_TRUE(isMainThread());

    // Starts as true, so a thread that never ran would fail the check.
    bool onStdThread = true;
    std::thread plain([&onStdThread] { onStdThread = isMainThread(); });
    plain.join();
    EXPECT_FALSE(onStdThread) << "a std::thread";

    bool onQThread = true;
    const std::unique_ptr<QThread> qt(QThread::create([&onQThread] { onQThread = isMainThread(); }));
    qt->start();
    qt->wait();
    EXPECT_FALSE(onQThread) << "a QThread";
}

TEST(MainThreadTest, TheAssertionLetsTheMainThreadThrough) {
    assertMainThread();
    SUCCEED();
}

void touchedFromAWorker() { assertMainThread(); }

TEST(MainThreadDeathTest, TheAssertionStopsACallFromAnotherThreadAndNamesTheCaller) {
    if (!mainThreadAssertionsLive()) GTEST_SKIP() << "assertions are compiled out of this build";
    // Runs the dying statement in a freshly started test process, since forking one that has
    // threads is unreliable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker(touchedFromAWorker);
            worker.join();
        },
        "touchedFromAWorker.*called off the main thread");
}

}  // namespace
