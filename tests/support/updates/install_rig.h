#pragma once

#include "core/app_preferences.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/net/loopback_http_server.h"
#include "support/updates/lock_holder.h"
#include "support/updates/test_package.h"
#include "updates/update_check.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

// An UpdateCheck that installs into a test's own install: version `running`
// at root(), in a folder whose name holds a space, ', ", $ and `; trusting
// the test key; its lock held by a LockHolder child (the stand-in for the
// application's process) once armed; the real orlune-swap. offer() makes a
// release available and serves its signature, a redirect and the package
// from the loopback server, in the order the installer asks for them.
// `quit` is what a relaunch calls, as the application's orderly quit.
class InstallRig {
public:
    explicit InstallRig(const QString& running = QStringLiteral("1.0"), const QString& release = QStringLiteral("2.0"),
                        std::function<void()> quit = {});
    ~InstallRig();

    InstallRig(const InstallRig&) = delete;
    InstallRig& operator=(const InstallRig&) = delete;

    // The signed install of the release, for this machine.
    QByteArray releasePackage() const;
    // Makes the release available, with its package and signature (when
    // given) served as said above.
    void offer(const QByteArray& package, const std::optional<QByteArray>& signature);
    void offer() {
        const QByteArray package = releasePackage();
        offer(package, TestPackage::sign(package));
    }
    // The same, but the package is answered only once server.release() is called.
    void offerHeld();
    // Waits for the install state to become `kind`.
    bool waitFor(UpdateInstallState::Kind kind, std::chrono::milliseconds limit = std::chrono::seconds(15));

    QString root() const { return parent_ + QStringLiteral("/Orlune"); }
    QString parent() const { return parent_; }
    QString marker() const { return temporary_.path() + QStringLiteral("/marker"); }
    // The marker's "<version> <pid>" once a started program has written it
    // (it is seen running before it writes); empty when none did in time.
    QByteArray markerWritten() const;
    QString lockPath() const { return temporary_.path() + QStringLiteral("/app.lock"); }
    QString updatesFolder() const;
    QString logPath() const;
    QString release() const { return release_; }
    // The swap's log, line by line without the times.
    QStringList logLines() const;
    // The lock's holder, once the installer armed a swap.
    LockHolder* holder() { return holder_.get(); }
    // Every install state published, in order.
    const QList<UpdateInstallState>& states() const { return states_; }

    LoopbackHttpServer server;
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeDesktopNotifications notifications;

private:
    void serve(const QByteArray& package, const std::optional<QByteArray>& signature, bool held);

    QTemporaryDir temporary_;
    QString parent_;
    QString release_;
    std::unique_ptr<LockHolder> holder_;
    QList<UpdateInstallState> states_;

public:
    UpdateCheck updates;
};
