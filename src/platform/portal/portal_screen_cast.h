#pragma once

#include "platform/portal/blocking_portal.h"
#include "platform/portal/portal_error.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QRect>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

// One PipeWire stream a screen-cast session shares: its node, and where the
// shared monitor lies on the desktop (empty when the portal does not say).
struct ScreenCastStream {
    uint32_t node = 0;
    QRect area;

    friend bool operator==(const ScreenCastStream&, const ScreenCastStream&) = default;
};

// A running session of the desktop's ScreenCast portal: CreateSession, then
// SelectSources (a monitor, or a window for a session that asks for one; the
// pointer drawn in where offered; kept for later with persist_mode 2, so a
// restore token from an earlier session skips the chooser), then Start (the desktop may ask the user), then
// OpenPipeWireRemote, whose connection reads the shared streams. Destroying
// the session closes it on the portal's side. Every call blocks its caller:
// keep them off the main thread.
class PortalScreenCast : public QObject {
    Q_OBJECT

public:
    // What the desktop lets the user share.
    enum class Source { monitor, window };

    struct Options {
        bool showsCursor = true;
        QString restoreToken;  // from an earlier session; empty for none
        Source source = Source::monitor;
    };

    // A portal that fails a request that carried a restore token (an answer
    // of failure, or an error of the call) is asked once more without it:
    // the token is what it no longer takes. A window is asked for only where
    // the portal offers windows; elsewhere the start fails with
    // windowsNotOffered() and asks nothing.
    static std::expected<std::unique_ptr<PortalScreenCast>, PortalError> start(
        BlockingPortal& portal, const Options& options, std::chrono::milliseconds limit = std::chrono::seconds(60));

    // Whether the portal offers single windows to share (AvailableSourceTypes);
    // false when it does not answer. Blocks for at most a few seconds.
    static bool offersWindows(const BlockingPortal& portal);
    // Why a window cannot be shared where the portal offers none.
    static PortalError windowsNotOffered();
    ~PortalScreenCast();
    PortalScreenCast(const PortalScreenCast&) = delete;
    PortalScreenCast& operator=(const PortalScreenCast&) = delete;

    const std::vector<ScreenCastStream>& streams() const { return streams_; }
    // The token that restores this choice next time; empty when the portal keeps none.
    const QString& restoreToken() const { return restoreToken_; }
    // The connection to PipeWire the streams are read through; owned by the
    // session (a reader duplicates it).
    int pipeWireFd() const { return pipeWire_.fileDescriptor(); }

    // Whether the portal has closed the session from its side. A listener to
    // `closedByDesktop` that connects after the start reads this once it has
    // connected, for a closing that came before.
    bool isClosed() const { return closed_; }

Q_SIGNALS:
    // Once, on the portal's thread, when the portal closes the session from
    // its side (the user stopped the sharing): connect directly. Never sent
    // once the session is being destroyed.
    void closedByDesktop();

private:
    PortalScreenCast(BlockingPortal& portal, QString session);
    std::expected<void, PortalError> run(const Options& options, std::chrono::milliseconds limit);
    void closedByPortal();

    BlockingPortal& portal_;
    QString session_;
    BlockingPortal::Watch closedWatch_;
    std::vector<ScreenCastStream> streams_;
    QString restoreToken_;
    QDBusUnixFileDescriptor pipeWire_;
    std::atomic<bool> closed_ = false;
};
