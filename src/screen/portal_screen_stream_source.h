#pragma once

#include "media/gstreamer/screen_stream_source.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>

class BlockingPortal;

// The screen's streams in a Wayland session, through the desktop's
// ScreenCast portal: each start opens a screen-cast session of one monitor
// (the desktop may ask the user which, once: the portal's restore token is
// kept, owner-only, in `tokenFile` for the next start; a window is chosen
// each time, where the desktop offers windows), then reads its PipeWire stream
// with the GStreamer pipeline of GstScreenStreamSource (or Options::pictures),
// cut to the request's area. The portal closing the session (the user stopped the sharing) or
// the stream's node going away ends the stream by itself, keeping what was
// written. start() blocks on the portal: on the recorder's thread.
class PortalScreenStreamSource final : public ScreenStreamSource {
public:
    struct Options {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QString tokenFile;  // empty: "screen-cast-token" in the application's state folder
        std::chrono::milliseconds answerLimit = std::chrono::seconds(60);
        // Reads the shared stream (a request with its PipeWire input);
        // none: GstScreenStreamSource.
        std::unique_ptr<ScreenStreamSource> pictures;
    };

    PortalScreenStreamSource();
    explicit PortalScreenStreamSource(Options options);
    ~PortalScreenStreamSource() override;

    std::expected<std::unique_ptr<ScreenStream>, ScreenRecorderError> start(const ScreenStreamRequest& request,
                                                                            ScreenStreamSink& sink) override;
    void abandonWaits() override;
    // The desktop picks the window where its portal offers windows.
    WindowChoice windowChoice() override;

private:
    QString readToken() const;
    void keepToken(const QString& token) const;

    Options options_;
    std::unique_ptr<BlockingPortal> portal_;
};
