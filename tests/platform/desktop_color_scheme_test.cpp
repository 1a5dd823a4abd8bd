/*
 * Checks that a colour scheme comes from the number the settings portal reports over D-Bus or,
 * without a bus, from the palette's window colour. The mapping tests call the static functions
 * directly. The last test puts a fake portal on a second session bus connection and serves it from
 * another thread, so both the first read and the later change signal cross the real bus. That test
 * skips itself when there is no session bus or the portal's name is already taken.
 */
#include "platform/desktop/desktop_color_scheme.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(DesktopColorSchemeTest, PortalValuesMapToSchemes) {
    EXPECT_EQ(DesktopColorScheme::fromPortalValue(1), ColorScheme::dark);
    EXPECT_EQ(DesktopColorScheme::fromPortalValue(2), ColorScheme::light);
    EXPECT_EQ(DesktopColorScheme::fromPortalValue(0), std::nullopt) << "no preference";
    // A number outside the known ones gives no scheme, just as 0 does, instead of falling to dark
    // or light.
    EXPECT_EQ(DesktopColorScheme::fromPortalValue(7), std::nullopt);
}

TEST(DesktopColorSchemeTest, ThePaletteDecidesByTheWindowColour) {
    // A palette built from one colour uses it as the window colour too, so 30 of 255 counts as
    // dark and 240 as light.
    EXPECT_EQ(DesktopColorScheme::fromPalette(QPalette(QColor(30, 30, 30))), ColorScheme::dark);
    EXPECT_EQ(DesktopColorScheme::fromPalette(QPalette(QColor(240, 240, 240))), ColorScheme::light);
}

TEST(DesktopColorSchemeTest, WithoutABusThePaletteDecides) {
    // No connection was ever opened under this name, so Qt hands back one that is not connected.
    const DesktopColorScheme scheme(QDBusConnection(QStringLiteral("not connected")));
    EXPECT_EQ(scheme.portalPreference(), std::nullopt);
    EXPECT_EQ(scheme.effective(), DesktopColorScheme::fromPalette(QGuiApplication::palette()));
}

// A stand-in for the settings portal, on its own connection and thread.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakePortal(uint scheme) : scheme_(scheme) {}

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        if (nameSpace != QStringLiteral("org.freedesktop.appearance") || key != QStringLiteral("color-scheme"))
            return QDBusVariant(QVariant());
        // Two variants lie around the number: the method's return type is the outer one, and its
        // value is a second one holding the uint. A reader has to unwrap both.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme_))));
    }

private:
    uint scheme_;
};

// Runs the fake portal on its own connection and thread for as long as it lives.
class PortalOnItsOwnThread {
public:
    explicit PortalOnItsOwnThread(uint scheme)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)), portal_(scheme) {
        // The object is registered before the service name, so whoever sees the name on the bus
        // can already reach the object.
        bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal_,
                            QDBusConnection::ExportAllSlots);
        // This is false when another process owns the name; the test then skips, as its reads
        // would reach that process instead.
        registered_ = bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        // Slots called over D-Bus run in the thread the object lives in, so the portal can answer
        // even while the main thread is waiting.
        portal_.moveToThread(&thread_);
        thread_.start();
    }

    ~PortalOnItsOwnThread() {
        // The thread has to end before the members go: destroying a running QThread aborts the
        // process, and the portal must not be answering a call while it is destroyed.
        thread_.quit();
        thread_.wait();
        bus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(kConnectionName);
    }

    bool registered() const { return registered_; }

    bool announce(uint scheme) {
        QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                          QStringLiteral("org.freedesktop.portal.Settings"),
                                                          QStringLiteral("SettingChanged"));
        // Unlike the answer of Read, the signal carries the number in a single variant.
        changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        // True means only that the message was queued, so the caller still has to wait for its
        // effect.
        return bus_.send(changed);
    }

private:
    static inline const QString kConnectionName = QStringLiteral("fake portal");
    QDBusConnection bus_;
    FakePortal portal_;
    QThread thread_;
    bool registered_ = false;
};

TEST(DesktopColorSchemeTest, FollowsThePortalAndItsChanges) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    PortalOnItsOwnThread portal(1);
    if (!portal.registered()) GTEST_SKIP() << "a settings portal already runs on this bus";

    const DesktopColorScheme scheme(bus);
    // The wait runs the event loop, which lets an answer from the bus be delivered while the
    // preference is still empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.portalPreference().has_value(); }, 30000));
    EXPECT_EQ(scheme.portalPreference(), ColorScheme::dark);
    EXPECT_EQ(scheme.effective(), ColorScheme::dark);

    // The spy starts after the first answer is in, so that what it records comes from the
    // announcement and not from the initial read.
    QSignalSpy changes(&scheme, &DesktopColorScheme::changed);
    ASSERT_TRUE(portal.announce(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes.isEmpty(); }, 30000));
    EXPECT_EQ(scheme.portalPreference(), ColorScheme::light);
}

}  // namespace

#include "desktop_color_scheme_test.moc"
