#include "screen/portal_screen_stream_source.h"

#include "media/gstreamer/gst_screen_stream_source.h"
#include "platform/files/state_file.h"
#include "platform/files/xdg_paths.h"
#include "platform/portal/blocking_portal.h"
#include "platform/portal/portal_screen_cast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcScreen)

namespace {

constexpr qint64 kLongestToken = 4096;

// `shared`: what the desktop was asked to share, "the screen" or "a window".
ScreenRecorderError fromPortal(const PortalError& error, const QString& shared) {
    switch (error.kind()) {
    case PortalError::Kind::cancelled:
        return ScreenRecorderError::platform(QStringLiteral("The screen sharing was cancelled."));
    case PortalError::Kind::missing:
        return ScreenRecorderError::platform(
            QStringLiteral("The desktop offers no screen sharing for recordings: %1").arg(error.errorDescription()));
    default: break;
    }
    return ScreenRecorderError::platform(
        QStringLiteral("The desktop did not share %1: %2").arg(shared, error.errorDescription()));
}

// A stream read from a screen-cast session: the session lasts as long as
// the stream, and its closing by the desktop ends the stream by itself.
class PortalScreenStream final : public ScreenStream {
public:
    PortalScreenStream(std::unique_ptr<PortalScreenCast> session, ScreenStreamSink& sink)
        : session_(std::move(session)), sink_(sink) {}

    ~PortalScreenStream() override { (void)stop(); }

    void attach(std::unique_ptr<ScreenStream> pictures) {
        pictures_ = std::move(pictures);
        // Sent on the portal's thread; the session goes before this stream.
        QObject::connect(session_.get(), &PortalScreenCast::closedByDesktop, session_.get(),
                         [this] { endedByDesktop(); }, Qt::DirectConnection);
        // A closing before the connection was made is read instead.
        if (session_->isClosed()) endedByDesktop();
    }

    std::expected<void, ScreenRecorderError> stop() override {
        {
            // Nothing reaches the sink once this returns.
            const std::lock_guard lock(mutex_);
            if (stopped_) return {};
            stopped_ = true;
        }
        auto stopped = pictures_ ? pictures_->stop() : std::expected<void, ScreenRecorderError>{};
        // Closed on the portal's side only after the last picture was read.
        session_.reset();
        return stopped;
    }

    bool hasAudio() const override { return pictures_ && pictures_->hasAudio(); }
    std::optional<QSize> pictureSize() const override { return pictures_ ? pictures_->pictureSize() : std::nullopt; }

private:
    // Told once, whichever of the signal and the late reading comes first.
    void endedByDesktop() {
        const std::lock_guard lock(mutex_);
        if (stopped_ || told_) return;
        told_ = true;
        sink_.stoppedByItself(PortalError::closed().errorDescription());
    }

    std::unique_ptr<PortalScreenCast> session_;
    ScreenStreamSink& sink_;
    std::unique_ptr<ScreenStream> pictures_;
    std::mutex mutex_;
    bool stopped_ = false;  // guarded by mutex_
    bool told_ = false;     // guarded by mutex_
};

}  // namespace

PortalScreenStreamSource::PortalScreenStreamSource() : PortalScreenStreamSource(Options{}) {}

PortalScreenStreamSource::PortalScreenStreamSource(Options options)
    : options_(std::move(options)), portal_(std::make_unique<BlockingPortal>(options_.bus)) {
    if (!options_.pictures) options_.pictures = std::make_unique<GstScreenStreamSource>();
    if (options_.tokenFile.isEmpty())
        options_.tokenFile = QDir(XdgPaths::appState()).filePath(QStringLiteral("screen-cast-token"));
}

PortalScreenStreamSource::~PortalScreenStreamSource() = default;

void PortalScreenStreamSource::abandonWaits() { portal_->abandon(); }

ScreenStreamSource::WindowChoice PortalScreenStreamSource::windowChoice() {
    return PortalScreenCast::offersWindows(*portal_) ? WindowChoice::pickedByDesktop : WindowChoice::none;
}

QString PortalScreenStreamSource::readToken() const {
    QFile file(options_.tokenFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(kLongestToken)).trimmed();
}

void PortalScreenStreamSource::keepToken(const QString& token) const {
    if (token.isEmpty()) {
        QFile::remove(options_.tokenFile);
        return;
    }
    QDir().mkpath(QFileInfo(options_.tokenFile).absolutePath());
    // Whoever holds it may share the screen without asking: the user's alone.
    (void)StateFile::write(options_.tokenFile, token.toUtf8(), StateFile::Readers::ownerOnly);  // logs its own failure
}

std::expected<std::unique_ptr<ScreenStream>, ScreenRecorderError> PortalScreenStreamSource::start(
    const ScreenStreamRequest& request, ScreenStreamSink& sink) {
    if (request.windowID) return std::unexpected(ScreenRecorderError::noWindow());
    PortalScreenCast::Options cast;
    cast.showsCursor = request.showsCursor;
    cast.source = request.desktopPicksWindow ? PortalScreenCast::Source::window : PortalScreenCast::Source::monitor;
    // The kept choice is of a monitor: a window is chosen each time.
    if (!request.desktopPicksWindow) cast.restoreToken = readToken();
    auto session = PortalScreenCast::start(*portal_, cast, options_.answerLimit);
    if (!session) {
        // A token the desktop failed was tried once more without: kept, it would fail every later start first.
        const PortalError::Kind kind = session.error().kind();
        if (!cast.restoreToken.isEmpty() && (kind == PortalError::Kind::failed || kind == PortalError::Kind::callFailed))
            keepToken({});
        qCWarning(lcScreen, "The screen-cast portal gave no stream: %s",
                  qUtf8Printable(session.error().errorDescription()));
        return std::unexpected(fromPortal(session.error(), request.desktopPicksWindow ? QStringLiteral("a window")
                                                                                       : QStringLiteral("the screen")));
    }
    // A token is good for one session: the next start takes the new one, or
    // asks again when the portal keeps none.
    if (!request.desktopPicksWindow) keepToken((*session)->restoreToken());
    ScreenStreamRequest streamed = request;
    streamed.pipeWire = ScreenStreamRequest::PipeWireInput{(*session)->pipeWireFd(), (*session)->streams().front().node};
    auto stream = std::make_unique<PortalScreenStream>(std::move(*session), sink);
    auto pictures = options_.pictures->start(streamed, sink);
    if (!pictures) return std::unexpected(pictures.error());
    stream->attach(std::move(*pictures));
    return stream;
}
