/*
 * Runs one capture session and one microphone from the main thread and publishes the results as
 * status, device, capabilities and camera list. A start lists the cameras, chooses one, configures
 * the session and then asks for sound; a start made ahead leaves the listing, choice and set-up to
 * the session, and takeReadyAheadStart collects the outcome. Asynchronous answers carry the value
 * request_ had when they were asked for, and compare it before they change the status.
 * startsListing_ and soundWaitsForPicture_ hold back the device watch, so whatever releases one of
 * them calls beginDeferredWatch afterwards.
 */
#include "camera/stream/capture_core.h"

#include "camera/devices/camera_format_choice.h"
#include "camera/devices/camera_selection.h"
#include "camera/devices/gst_camera_discovery.h"
#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/stream/capture_session.h"
#include "camera/stream/microphone.h"
#include "core/boot_trace.h"
#include "platform/devices/node_device_access.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcCapture, "com.renholt.tamsel.capture")

namespace {

// Fills the gaps before anything else uses the dependencies: the methods below dereference access
// and settings without a null check.
CaptureCore::Dependencies withDefaults(CaptureCore::Dependencies dependencies) {
    if (!dependencies.discovery) dependencies.discovery = std::make_shared<GstCameraDiscovery>();
    if (!dependencies.access) dependencies.access = std::make_shared<NodeDeviceAccess>();
    if (!dependencies.settings) dependencies.settings = std::make_shared<InMemoryCameraSettingsStore>();
    return dependencies;
}

}  // namespace

CaptureCore::CaptureCore(QObject* parent) : CaptureCore(Dependencies{}, parent) {}

CaptureCore::CaptureCore(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(withDefaults(std::move(dependencies))) {
    session_ = std::make_unique<CaptureSession>(
        [this](cv::Mat pixels, std::chrono::steady_clock::time_point capturedAt) {
            frames_.publish(CameraFrame{std::move(pixels), capturedAt});
        });
    connect(session_.get(), &CaptureSession::runtimeError, this, &CaptureCore::handleSessionError);
    microphone_ = std::make_unique<Microphone>(audioSamples_);
    // Follows the sound that really arrives, so asking for the microphone does not by itself set
    // hasAudio_.
    connect(microphone_.get(), &Microphone::flowingChanged, this, [this](bool flowing) {
        setField(this, hasAudio_, flowing, &CaptureCore::hasAudioChanged);
    });
}

// Defined here because the header only forward-declares the session and the microphone, and a
// unique_ptr needs the complete type to delete its object.
CaptureCore::~CaptureCore() = default;

// ---- Session ----

void CaptureCore::start() {
    assertMainThread();
    // An offer is used up by the first start() whether it still holds or not. If startAhead made
    // request_ 1 and nothing came between, the numbers match and no second listing is made; after
    // a stop() request_ is 2, the match fails, and this start goes on as number 3.
    if (const std::shared_ptr<AheadStart> ahead = std::exchange(ahead_, nullptr); ahead && ahead->request == request_) {
        // The start made ahead is still the current call: it becomes this one.
        if (!ahead->over) ahead->taken = true;
        else Q_EMIT startFinished();
        return;
    }
    // The answer below keeps this number; a later call that raises request_ makes the two differ.
    const quint64 request = ++request_;
    if (!requestAccess()) {
        setStatus(Status::denied());
        Q_EMIT startFinished();
        return;
    }
    setStatus(Status::searching());
    ++startsListing_;
    allCameras([this, request](std::vector<CameraDevice> found) {
        // Released before beginDeferredWatch, which returns while a start is still counted. An
        // overtaken start also passes here, so the count stays balanced and its list is still
        // published.
        --startsListing_;
        setAvailableDevices(std::move(found));
        if (request == request_) finishStart();
        beginDeferredWatch();
        // Comes last, so that a receiver finds the status this start ended with.
        Q_EMIT startFinished();
    });
}

void CaptureCore::startAhead(std::chrono::milliseconds lease) {
    assertMainThread();
    // The replaced start will not reach takeReadyAheadStart as the pending one any more, so its
    // share of startsListing_ is given back here. A start() that had taken it over is told now, or
    // it would wait for good.
    if (const std::shared_ptr<AheadStart> earlier = std::exchange(aheadPending_, nullptr)) {
        // Replaced before its outcome came: the session drops its camera.
        --startsListing_;
        earlier->over = true;
        if (std::exchange(earlier->taken, false)) Q_EMIT startFinished();
    }
    auto ahead = std::make_shared<AheadStart>();
    // Taking a new number overtakes earlier calls, and start() later compares with it to see
    // whether the offer still stands.
    ahead->request = ++request_;
    ahead_ = ahead;
    soundWaitsForPicture_ = true;
    if (!requestAccess()) {
        ahead->over = true;
        setStatus(Status::denied());
        return;
    }
    setStatus(Status::searching());
    ++startsListing_;
    aheadPending_ = ahead;
    // The choice is made from the settings as they are now, as a start's is
    // from the settings when its listing comes.
    const CameraSource source = cameraSource();
    // Read here and captured by value, so the choice made on the configuration thread uses neither
    // this object nor the settings store.
    const QString preferred = preferredCameraID();
    session_->startAhead(
        dependencies_.discovery, dependencies_.access,
        [source, preferred](std::vector<CameraDevice> found, std::optional<CameraDevice>& chosen) {
            std::vector<CameraDevice> ranked = CameraSelection::ranked(std::move(found));
            chosen = CameraSelection::chooseForStart(ranked, source, preferred);
            return ranked;
        },
        [this] { takeReadyAheadStart(); });
    // The timer keeps its own reference to the offer, so it can tell this offer from a later one
    // even after ahead_ has changed.
    QTimer::singleShot(lease, this, [this, ahead] {
        // A picture that never shows (a hidden window) does not keep the microphone closed.
        if (soundWaitsForPicture_) Boot::mark(QStringLiteral("no camera picture within the lease: the sound waits no longer"));
        // Does nothing when the wait for the picture is already over.
        pictureShown();
        if (ahead_ != ahead) return;  // taken over, or replaced by a later offer
        ahead_.reset();
        // Stops only what nobody took over. A select() made within the lease has raised request_,
        // and the camera it chose keeps running.
        if (request_ == ahead->request) stop();
    });
}

// Reached both from the session's callback and directly from a caller. Whichever comes first with
// the outcome ready publishes it; the other finds aheadPending_ empty and returns.
void CaptureCore::takeReadyAheadStart() {
    assertMainThread();
    if (!aheadPending_) return;
    const bool current = aheadPending_->request == request_;
    std::optional<CaptureSession::AheadStart> outcome = session_->takeAheadStart(current);
    // No outcome yet: aheadPending_ stays set, so that a later call can still collect it.
    if (!outcome) return;
    const std::shared_ptr<AheadStart> ahead = std::exchange(aheadPending_, nullptr);
    --startsListing_;
    setAvailableDevices(std::move(outcome->cameras));
    if (current) {
        // The session was already configured on its own thread, so this set-up step only reports
        // how that went, and useChosen can serve both kinds of start.
        useChosen(outcome->chosen, [&outcome](const CameraDevice&) -> std::optional<CaptureError> {
            if (outcome->configured) return std::nullopt;
            return outcome->configured.error();
        });
        // handleSessionError ignores errors while the status is not running, so an error raised
        // before this point is passed on only after useChosen has set that status.
        if (outcome->earlyError && status_.isRunning()) handleSessionError(*outcome->earlyError);
    }
    beginDeferredWatch();
    // Set only once the status is published: a start() that finds the offer over answers
    // startFinished at once. Clearing taken in the same step as reading it keeps the signal to one
    // for that start.
    ahead->over = true;
    if (std::exchange(ahead->taken, false)) Q_EMIT startFinished();
}

void CaptureCore::pictureShown() {
    assertMainThread();
    if (!soundWaitsForPicture_) return;
    // Cleared before beginDeferredWatch, which would otherwise still see the wait and return.
    soundWaitsForPicture_ = false;
    // The note is cleared in either case, but acted on only if the camera still runs; a stop or a
    // failure may have come since it was made.
    if (std::exchange(microphoneWanted_, false) && status_.isRunning()) microphone_->start();
    beginDeferredWatch();
    Q_EMIT aheadPictureWaitOver();
}

void CaptureCore::startMicrophone() {
    if (soundWaitsForPicture_)
        microphoneWanted_ = true;
    else
        microphone_->start();
}

void CaptureCore::prepare() {
    assertMainThread();
    session_->prepare(dependencies_.discovery, dependencies_.preparedListingLifetime);
}

void CaptureCore::finishStart() {
    const CameraSource source = cameraSource();
    useChosen(CameraSelection::chooseForStart(availableDevices_, source, preferredCameraID()),
              [this](const CameraDevice& camera) {
                  // The pipeline is started only after a successful configuration; an error goes
                  // back to useChosen, which turns it into a status.
                  auto error = configure(camera);
                  if (!error) session_->startRunning();
                  return error;
              });
}

// The common end of both kinds of start. It leaves the status at running, noCamera, denied or
// failed, and asks for the microphone only on the way to running.
void CaptureCore::useChosen(const std::optional<CameraDevice>& chosen,
                            const std::function<std::optional<CaptureError>(const CameraDevice&)>& setUp) {
    if (!chosen) {
        setStatus(Status::noCamera());
        qCCritical(lcCapture) << "No video capture device found";
        return;
    }
    // Published before the set-up, so a camera that then fails is still the one shown beside the
    // failed or denied status.
    setDevice(*chosen);
    setCapabilities(inspect(*chosen));
    qCInfo(lcCapture).noquote() << QStringLiteral("Using %1 — max %2x%3 @ %4fps")
                                       .arg(chosen->localizedName)
                                       .arg(capabilities_.maxWidth)
                                       .arg(capabilities_.maxHeight)
                                       .arg(capabilities_.maxFrameRate, 0, 'f', 6);

    if (const auto error = setUp(*chosen)) {
        // A refused device node is reported as denied, apart from other failures, which carry
        // their description.
        if (error->kind() == CaptureError::Kind::accessDenied) {
            setStatus(Status::denied());
            return;
        }
        setStatus(Status::failed(error->errorDescription()));
        qCCritical(lcCapture).noquote() << QStringLiteral("Configuration failed: %1").arg(error->errorDescription());
        return;
    }
    startMicrophone();
    setStatus(Status::running());
}

void CaptureCore::stop() {
    assertMainThread();
    // Overtakes whatever is still waiting: a listing's answer, a phone poll or an offered start
    // finds a different number and leaves the status alone.
    ++request_;
    session_->stopRunning();
    microphone_->stop();
    // Drops a note made while sound waited for the picture, so a later pictureShown does not act
    // on it.
    microphoneWanted_ = false;
    setStatus(Status::idle());
}

bool CaptureCore::requestAccess() {
    // Linux has no camera permission of its own: access is the device node's,
    // checked when the chosen camera is configured. The microphone has none
    // either: a refused one shows as no sound, never as a refused camera.
    return true;
}

// Turns the session's result round: an empty optional means success, a value is the error.
std::optional<CaptureError> CaptureCore::configure(const CameraDevice& camera) {
    const auto configured = session_->configure(camera, *dependencies_.access);
    if (configured) return std::nullopt;
    return configured.error();
}

// ---- Devices ----

void CaptureCore::allCameras(std::function<void(std::vector<CameraDevice>)> answer) const {
    // Ranks every answer here, so callers publish the cameras in ranked order and not as discovery
    // returned them.
    session_->listCameras(dependencies_.discovery, [answer = std::move(answer)](std::vector<CameraDevice> found) {
        answer(CameraSelection::ranked(std::move(found)));
    });
}

bool CaptureCore::isIPhone(const CameraDevice& camera) { return CameraSelection::isIPhone(camera); }

std::vector<CameraDevice> CaptureCore::cameras(const std::vector<CameraDevice>& devices, CameraSource source) {
    return CameraSelection::matching(devices, source);
}

std::optional<VideoFormat> CaptureCore::bestFormat(const CameraDevice& camera) {
    return CameraFormatChoice::bestFormat(camera);
}

CaptureCore::Capabilities CaptureCore::inspect(const CameraDevice& camera) {
    return CameraFormatChoice::inspect(camera);
}

void CaptureCore::refreshDevices() {
    assertMainThread();
    // Passes the current number without raising it, so a start still waiting for its cameras is
    // not overtaken by a rescan.
    refresh(request_, {});
}

void CaptureCore::discoverDevices() {
    assertMainThread();
    allCameras([this](std::vector<CameraDevice> found) {
        // A start that listed them meanwhile has the newer list.
        if (availableDevices_.empty()) setAvailableDevices(std::move(found));
    });
}

std::optional<CameraDevice> CaptureCore::expectedDevice() const {
    if (device_) return device_;
    const CameraSource source = cameraSource();
    return CameraSelection::chooseForStart(availableDevices_, source, preferredCameraID());
}

void CaptureCore::refresh(quint64 request, std::function<void(bool current)> then) {
    // Read before the next line replaces it. A rescan while running goes running, searching,
    // running; if something else has ended the search by the time the answer comes, that newer
    // status is left in place.
    const Status former = status_;
    setStatus(Status::searching());
    allCameras([this, request, former, then = std::move(then)](std::vector<CameraDevice> found) {
        setAvailableDevices(std::move(found));
        const bool current = request == request_;
        if (current) {
            // An earlier start answered first may already have ended the search.
            if (availableDevices_.empty())
                setStatus(Status::noCamera());
            else if (status_ == Status::searching())
                setStatus(former);
        }
        // Called for an overtaken refresh as well, with false, so that a caller's own completion
        // callback is not lost.
        if (then) then(current);
    });
}

void CaptureCore::use(CameraSource source, std::function<void()> finished) {
    assertMainThread();
    // Holds finished by reference, so it serves only the early return below, before finished is
    // moved away.
    const auto done = [&finished] {
        if (finished) finished();
    };
    // With no camera in use yet, the stored source stands in for it.
    const bool inUseIsPhone = device_ ? isIPhone(*device_) : cameraSource() == CameraSource::iPhone;
    const bool wantPhone = source == CameraSource::iPhone;
    // Both must agree. If a phone was picked with select() while the stored source is still mac,
    // use(iPhone) goes on, so that the source gets stored.
    if (inUseIsPhone == wantPhone && cameraSource() == source) return done();

    // A later call (a newer choice of source among them) ends any earlier wait for a phone.
    const quint64 request = ++request_;
    dependencies_.settings->setCameraSource(source);
    // Forgets the id kept for the former choice; select() stores the id of the camera it switches
    // to.
    dependencies_.settings->setPreferredCameraID(QString());
    // The lambda is mutable because finished is handed on by move: either it is called here or
    // continueUse takes charge of it.
    refresh(request, [this, request, source, finished = std::move(finished)](bool current) mutable {
        if (!current) {
            if (finished) finished();
            return;
        }
        continueUse(request, source, std::move(finished));
    });
}

void CaptureCore::continueUse(quint64 request, CameraSource source, std::function<void()> finished) {
    const auto candidates = cameras(availableDevices_, source);
    if (!candidates.empty()) {
        // select() raises request_ itself when it switches, so nothing after it may rely on the
        // number passed in.
        select(candidates.front());
    } else if (source == CameraSource::mac) {
        // Only a phone is waited for; for the computer's own cameras an empty list is the final
        // answer.
        setStatus(Status::noCamera());
        logNoCameraForSource(source);
    } else {
        // The refresh just before may have ended the search, so the searching status is set again
        // for the wait.
        setStatus(Status::searching());
        return pollForIPhone(request, dependencies_.iPhonePollAttempts, std::move(finished));
    }
    if (finished) finished();
}

void CaptureCore::pollForIPhone(quint64 request, int attemptsLeft, std::function<void()> finished) {
    // Waits first, then looks. With the defaults of 250 ms and 12 attempts, the waits alone add up
    // to 3 seconds, and each listing adds its own time.
    QTimer::singleShot(dependencies_.iPhonePollInterval, this,
                       [this, request, attemptsLeft, finished = std::move(finished)]() mutable {
                           // Checked before the refresh, which would otherwise set searching over
                           // the status of the call that took over.
                           if (request != request_) {
                               if (finished) finished();
                               return;
                           }
                           refresh(request, [this, request, attemptsLeft,
                                             finished = std::move(finished)](bool current) mutable {
                               // Checked again, since another call may have come while the cameras
                               // were being listed.
                               if (!current) {
                                   if (finished) finished();
                                   return;
                               }
                               const auto phones = cameras(availableDevices_, CameraSource::iPhone);
                               if (!phones.empty()) {
                                   select(phones.front());
                               } else if (attemptsLeft > 1) {
                                   // Hands finished to the next round and returns, so it is not
                                   // called twice. Counting down from 12, the look made with 1
                                   // attempt left is the last and ends in noCamera.
                                   return pollForIPhone(request, attemptsLeft - 1, std::move(finished));
                               } else {
                                   setStatus(Status::noCamera());
                                   logNoCameraForSource(CameraSource::iPhone);
                               }
                               if (finished) finished();
                           });
                       });
}

void CaptureCore::logNoCameraForSource(CameraSource source) {
    qCInfo(lcCapture).noquote() << QStringLiteral("No camera available for source %1").arg(toRaw(source));
}

void CaptureCore::select(const CameraDevice& camera) {
    assertMainThread();
    // Returns before request_ is raised, so choosing the camera already in use overtakes nothing.
    if (device_ && device_->isSameCamera(camera)) return;
    ++request_;
    // Stored before the set-up, so the choice is remembered even if this camera cannot be
    // configured now.
    dependencies_.settings->setPreferredCameraID(camera.uniqueID);
    // The former camera is stopped before the session is configured for another one.
    session_->stopRunning();
    setDevice(camera);
    setCapabilities(inspect(camera));
    qCInfo(lcCapture).noquote() << QStringLiteral("Switching to %1").arg(camera.localizedName);

    if (const auto error = configure(camera)) {
        if (error->kind() == CaptureError::Kind::accessDenied) {
            setStatus(Status::denied());
            return;
        }
        setStatus(Status::failed(error->errorDescription()));
        qCCritical(lcCapture).noquote() << QStringLiteral("Could not switch: %1").arg(error->errorDescription());
        return;
    }
    // Reached only after a successful configuration; the failures above return with the session
    // stopped.
    session_->startRunning();
    startMicrophone();
    setStatus(Status::running());
}

void CaptureCore::watchForDeviceChanges() {
    assertMainThread();
    if (watching_) return;
    watching_ = true;
    // Goes through the same gate as a postponed watch, so it begins at once only if no start is
    // listing and no picture is awaited.
    watchDeferred_ = true;
    beginDeferredWatch();
}

void CaptureCore::beginDeferredWatch() {
    // Queued behind the start's pipeline, so the first picture does not wait
    // for a second probe; and behind the first picture of a start made ahead,
    // so that the providers' threads (PipeWire's loop, udev's monitor) start
    // while nothing waits for them.
    if (!watchDeferred_ || startsListing_ > 0 || soundWaitsForPicture_) return;
    // Cleared before the watch begins, so later calls to this method do not begin a second one.
    watchDeferred_ = false;
    beginWatch();
}

void CaptureCore::beginWatch() {
    // The callback may outlive this object; the guarded pointer is null by then and the change is
    // ignored.
    session_->watchCameras(dependencies_.discovery, [core = QPointer<CaptureCore>(this)] {
        if (core) core->handleDevicesChanged();
    });
}

void CaptureCore::handleDevicesChanged() {
    allCameras([this](std::vector<CameraDevice> found) { applyDeviceChange(std::move(found)); });
}

void CaptureCore::applyDeviceChange(std::vector<CameraDevice> found) {
    // Must be read before the new list replaces the old one, because an arrival or departure is
    // the difference between the two.
    const bool hadPhone = hasContinuityCamera();
    setAvailableDevices(std::move(found));
    qCInfo(lcCapture).noquote() << QStringLiteral("Cameras changed: %1 available").arg(availableDevices_.size());
    const bool hasPhone = hasContinuityCamera();

    if (!hadPhone && hasPhone) {
        const CameraDevice phone = cameras(availableDevices_, CameraSource::iPhone).front();
        // A phone takes over by itself only if the stored source asks for one; otherwise just its
        // name is published as arrived. The switch is queued, so it runs after this method has
        // finished with the lists.
        if (cameraSource() == CameraSource::iPhone)
            QTimer::singleShot(0, this, [this, phone] { select(phone); });
        setArrivedPhone(phone.localizedName);
    }
    if (hadPhone && !hasPhone) setArrivedPhone(std::nullopt);

    // The camera in use is gone. Its replacement is the first of the stored source, else the first
    // of any kind: with iPhone stored and only a webcam left, the webcam is chosen.
    if (device_ && !CameraSelection::contains(availableDevices_, device_->uniqueID)) {
        const CameraSource stored = cameraSource();
        const auto ofSource = cameras(availableDevices_, stored);
        std::optional<CameraDevice> replacement;
        if (!ofSource.empty())
            replacement = ofSource.front();
        else if (!availableDevices_.empty())
            replacement = availableDevices_.front();
        if (replacement) QTimer::singleShot(0, this, [this, camera = *replacement] { select(camera); });
    }
}

void CaptureCore::handleSessionError(const QString& message) {
    // Errors from a pipeline that is stopped or already failed do not replace the status that
    // explains it.
    if (!status_.isRunning()) return;
    const quint64 request = request_;
    // Lists the cameras afresh to tell an unplugged camera from a broken stream. The number is
    // only read, not raised, because an error is no new call and must not overtake one.
    allCameras([this, request, message](const std::vector<CameraDevice>& found) {
        // A later call has replaced the broken pipeline, or stopped it.
        if (request != request_ || !status_.isRunning()) return;
        // A camera pulled out while running also breaks its stream; the device
        // watcher decides what follows, so that error is not the user's news.
        if (device_ && !CameraSelection::contains(found, device_->uniqueID)) {
            qCInfo(lcCapture).noquote()
                << QStringLiteral("Camera %1 went away: %2").arg(device_->localizedName, message);
            return;
        }
        setStatus(Status::failed(message));
        qCCritical(lcCapture).noquote() << QStringLiteral("Camera stream failed: %1").arg(message);
    });
}

// ---- Published state ----

bool CaptureCore::hasContinuityCamera() const {
    return std::any_of(availableDevices_.begin(), availableDevices_.end(), CameraSelection::isIPhone);
}

void CaptureCore::clearArrivedPhone() {
    assertMainThread();
    setArrivedPhone(std::nullopt);
}

CameraSource CaptureCore::cameraSource() const { return dependencies_.settings->cameraSource(); }

QString CaptureCore::preferredCameraID() const {
    return dependencies_.settings->preferredCameraID().value_or(QString());
}

void CaptureCore::setStatus(Status status) { setField(this, status_, std::move(status), &CaptureCore::statusChanged); }

void CaptureCore::setCapabilities(Capabilities capabilities) {
    setField(this, capabilities_, std::move(capabilities), &CaptureCore::capabilitiesChanged);
}

void CaptureCore::setAvailableDevices(std::vector<CameraDevice> devices) {
    // Every listing is announced, the same cameras again too: a rescan is
    // answered, and a first listing that found none says so.
    const auto neverTheSame = [](const std::vector<CameraDevice>&, const std::vector<CameraDevice>&) { return false; };
    setField(this, availableDevices_, std::move(devices), &CaptureCore::availableDevicesChanged, neverTheSame);
}

void CaptureCore::setDevice(std::optional<CameraDevice> device) {
    setField(this, device_, std::move(device), &CaptureCore::deviceChanged);
}

void CaptureCore::setArrivedPhone(std::optional<QString> name) {
    setField(this, arrivedPhone_, std::move(name), &CaptureCore::arrivedPhoneChanged);
}
