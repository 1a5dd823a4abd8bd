#include "feed_fixture.h"

#include "support/private_session_bus.h"
#include "support/quiet_period.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QVariantMap>

namespace {

using UpdateWatchTest = FeedFixture;

TEST_F(UpdateWatchTest, ChecksOnlyWhenTheLastCheckIsMoreThan3300SecondsAgo) {
    server.setDefaultReply(ScriptedReply::json(latest(QStringLiteral("2.0"))));
    struct Case {
        qint64 secondsAgo;
        bool enabled;
        qsizetype requests;
    };
    // The limit is exclusive: at 3300 seconds no request is made, at 3301 one is. The last row is
    // well past the limit, so there it is the switched-off preference that keeps the cycle from
    // asking.
    const Case cases[] = {
        {3300, true, 0},
        {3301, true, 1},
        {-60, true, 1},  // a last check in the future: the clock was set back
        {7200, false, 0},
    };
    for (const Case& c : cases) {
        // The server's count runs on across the cases, so each one is measured as a difference.
        const qsizetype before = server.requestCount();
        preferences.setCheckForUpdates(c.enabled);
        // Set afresh for each case, so its age does not depend on what the cycle before it left
        // behind. With -60 the stored time lies a minute after `now`.
        preferences.setLastUpdateCheck(double(now.toSecsSinceEpoch() - c.secondsAgo));
        ASSERT_TRUE(finishes(updates.watchCycle()));
        EXPECT_EQ(server.requestCount() - before, c.requests) << c.secondsAgo << (c.enabled ? " on" : " off");
    }
}

TEST_F(UpdateWatchTest, ANewReleaseIsToldOnceAndOnlyWithoutAWindow) {
    preferences.setLastUpdateCheck(0);
    // The feed's tag has a leading "v" that the notice must drop: "v2.1" is told as "Orlune 2.1".
    serve(QStringLiteral("v2.1"));
    ASSERT_TRUE(finishes(updates.watchCycle()));
    ASSERT_TRUE(updates.available().has_value());
    EXPECT_EQ(notifications.summaries, QStringList{QStringLiteral("Orlune 2.1 is available")});
    EXPECT_EQ(notifications.bodies, QStringList{QStringLiteral("Open Orlune to install it.")});
    EXPECT_FALSE(notifications.kinds.front().isEmpty()) << "a later notice replaces this one";

    // The same release in the next cycle is not told again.
    now = now.addSecs(3601);
    serve(QStringLiteral("v2.1"));
    ASSERT_TRUE(finishes(updates.watchCycle()));
    // Two requests prove that the second cycle really asked, 3601 seconds being past the limit, so
    // the single notice is not the result of a skipped check.
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(notifications.summaries.size(), 1);

    // Put off ("Remind Me Later"), then found again while a window shows: the window offers it.
    updates.setAvailable(std::nullopt);
    windowShown = true;
    now = now.addSecs(3601);
    serve(QStringLiteral("v2.1"));
    ASSERT_TRUE(finishes(updates.watchCycle()));
    EXPECT_TRUE(updates.available().has_value());
    EXPECT_EQ(notifications.summaries.size(), 1);
}

TEST_F(UpdateWatchTest, StartsOnceAndRunsWithoutTheWindow) {
    // Making the checker does not start the watch; that takes a call to watchForReleases.
    EXPECT_FALSE(updates.isWatching());
    updates.watchForReleases();
    updates.watchForReleases();
    EXPECT_TRUE(updates.isWatching());
    // The first cycle is 90 seconds away: nothing is asked at once.
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(200), [&] { return server.requestCount() > 0; }));
}

// ---- The notice on a real bus ----

struct NoticeCall {
    // The id of the notice to be replaced, or 0 for a fresh one.
    uint replaces;
    QString icon;
    QString summary;
    QString desktopEntry;
};

// A stand-in notification service that records what it was sent and gives
// each notice a new id.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Returns a copy made under the lock, because the test polls from its own thread while Notify
    // appends on the service's.
    QList<NoticeCall> calls() const {
        QMutexLocker locker(&lock_);
        return calls_;
    }

public Q_SLOTS:
    // QtDBus derives the method's D-Bus signature from this name and these parameter types, so the
    // unused ones have to stay, in this order.
    uint Notify(const QString&, uint replaces, const QString& icon, const QString& summary, const QString&,
                const QStringList&, const QVariantMap& hints, int) {
        QMutexLocker locker(&lock_);
        calls_.append({replaces, icon, summary, hints.value(QStringLiteral("desktop-entry")).toString()});
        // A replacing notice keeps the id it was sent with; a fresh one takes the next number, 41
        // for the first.
        return replaces != 0 ? replaces : ++lastId_;
    }

private:
    mutable QMutex lock_;
    QList<NoticeCall> calls_;
    // Starting at 40 gives the first notice an id that could not be mistaken for a default 0 or 1.
    uint lastId_ = 40;
};

// Gives the real DesktopNotifications a bus of its own, apart from the desktop's. The service is
// started by the test that wants it, so that its absence can be tested too.
class NoticeOnABusTest : public FeedFixture {
protected:
    NoticeOnABusTest() {
        product_ = DesktopNotifications::onBus(QDBusConnection::connectToBus(bus_.address(), kProduct));
    }

    // The thread must have stopped before the members go: destroying a running QThread aborts the
    // program, and Notify could still be using service_. The product is released before the
    // connection it was given is closed.
    ~NoticeOnABusTest() override {
        if (serviceThread_.isRunning()) {
            serviceThread_.quit();
            serviceThread_.wait();
            QDBusConnection::disconnectFromBus(kService);
        }
        product_.reset();
        QDBusConnection::disconnectFromBus(kProduct);
    }

    // The object is exported before the name is claimed, so whoever sees the name finds the object
    // there. It then moves to its own thread, where calls are answered even while the test thread
    // is busy. The thread starts even if the name was refused, and the destructor relies on that
    // to close the connection.
    bool startService() {
        QDBusConnection bus = QDBusConnection::connectToBus(bus_.address(), kService);
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service_, QDBusConnection::ExportAllSlots);
        const bool registered = bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
        service_.moveToThread(&serviceThread_);
        serviceThread_.start();
        return registered;
    }

    // Two different names make two connections; with one name connectToBus would hand back the
    // same connection for both sides.
    static inline const QString kProduct = QStringLiteral("notices product");
    static inline const QString kService = QStringLiteral("notices service");
    PrivateSessionBus bus_;
    std::unique_ptr<DesktopNotifications> product_;
    FakeNotificationService service_;
    QThread serviceThread_;
};

TEST_F(NoticeOnABusTest, ASecondNoticeReplacesTheFirst) {
    ASSERT_TRUE(bus_.isRunning());
    ASSERT_TRUE(startService());
    // A checker of its own, since the fixture's reports to the recording fake. It runs as 2.0, so
    // both 2.1 and 2.2 count as new.
    UpdateCheck checker(preferences, *product_, {[this] { return now; }, {}, [] { return QStringLiteral("2.0"); }, {}});
    preferences.setReleaseFeed(server.url().toString());

    serve(QStringLiteral("2.1"));
    ASSERT_TRUE(finishes(checker.watchCycle()));
    // The cycle may finish before the notice has crossed the bus, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return service_.calls().size() == 1; }));
    // Let the service's answer, with the notice's id, come back.
    waitProvingNothing(std::chrono::milliseconds(300));

    now = now.addSecs(3601);
    serve(QStringLiteral("2.2"));
    ASSERT_TRUE(finishes(checker.watchCycle()));
    ASSERT_TRUE(spinUntil([&] { return service_.calls().size() == 2; }));

    const QList<NoticeCall> calls = service_.calls();
    EXPECT_EQ(calls[0].replaces, 0u);
    // The first notice was answered with 41, and the product must have remembered that. Had the
    // answer not come back in time, this would be 0 again.
    EXPECT_EQ(calls[1].replaces, 41u);
    EXPECT_EQ(calls[1].summary, QStringLiteral("Orlune 2.2 is available"));
    for (const NoticeCall& call : calls) {
        EXPECT_EQ(call.icon, QStringLiteral("orlune"));
        EXPECT_EQ(call.desktopEntry, QStringLiteral("orlune"));
    }
}

TEST_F(NoticeOnABusTest, WithoutAServiceTheCycleEndsQuietly) {
    ASSERT_TRUE(bus_.isRunning());
    UpdateCheck checker(preferences, *product_, {[this] { return now; }, {}, [] { return QStringLiteral("2.0"); }, {}});
    preferences.setReleaseFeed(server.url().toString());
    serve(QStringLiteral("2.1"));
    const QFuture<void> cycle = checker.watchCycle();
    // The wait is bounded, so a cycle stuck on a missing service fails here instead of hanging the
    // test.
    EXPECT_TRUE(spinUntil([&] { return cycle.isFinished(); }, std::chrono::seconds(30)));
    // An undelivered notice is not a failed check: no error is recorded and the release is still
    // offered.
    EXPECT_EQ(checker.lastError(), std::nullopt);
    EXPECT_TRUE(checker.available().has_value());
}

}  // namespace

#include "update_watch_test.moc"
