#pragma once

#include "camera/devices/camera_device.h"
#include "camera/devices/camera_discovery.h"
#include "camera/devices/camera_settings_store.h"
#include "camera/devices/capture_capabilities.h"
#include "camera/stream/capture_error.h"
#include "camera/stream/capture_status.h"
#include "camera/stream/frame_stream.h"
#include "core/preference_choices.h"
#include "media/gstreamer/video_format.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CaptureSession;
class DeviceAccess;
class Microphone;

// The camera of the application: finds and ranks the cameras, picks and
// switches between them, runs the one capture session and hands out every
// camera frame as a private BGRA copy. One instance, on the main thread, for
// the life of the process.
//
// Listing the cameras can take seconds, so it never runs on the main thread:
// the session's configuration thread lists them, in the order asked, and the
// answer is published here. Each call that decides the status (start, stop,
// select, use) takes over from the earlier ones: an answer that comes back
// for a call overtaken meanwhile changes the published cameras, not the status.
//
// Frames: subscribe to frames(); callbacks run on the "orlune.camera.frames"
// thread, once per frame, in capture order. Main-thread consumers put a
// LatestFrameSlot in between so that a slow consumer loses frames, not memory.
//
// Sound: while the camera runs, the default microphone (or the test
// microphone) feeds audioSamples() from its own thread, stamped on the frames'
// clock. A missing or refused microphone leaves the camera silent, never
// stopped or delayed.
class CaptureCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(CaptureStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(CaptureCapabilities capabilities READ capabilities NOTIFY capabilitiesChanged)
    Q_PROPERTY(std::vector<CameraDevice> availableDevices READ availableDevices NOTIFY availableDevicesChanged)
    Q_PROPERTY(std::optional<CameraDevice> device READ device NOTIFY deviceChanged)
    Q_PROPERTY(std::optional<QString> arrivedPhone READ arrivedPhone NOTIFY arrivedPhoneChanged)
    Q_PROPERTY(bool hasContinuityCamera READ hasContinuityCamera NOTIFY availableDevicesChanged)
    Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY hasAudioChanged)
public:
    using Status = CaptureStatus;
    using Capabilities = CaptureCapabilities;

    // What the core works with; anything left empty gets the real one
    // (GStreamer discovery, device node checks) or, for the settings, an
    // in-memory store.
    struct Dependencies {
        std::shared_ptr<CameraDiscovery> discovery;
        std::shared_ptr<const DeviceAccess> access;
        std::shared_ptr<CameraSettingsStore> settings;
        // How long use(iPhone) waits between looks for a phone, and how often it looks.
        std::chrono::milliseconds iPhonePollInterval{250};
        int iPhonePollAttempts = 12;
        // How long the cameras listed by prepare() answer the next listing.
        std::chrono::milliseconds preparedListingLifetime{3000};
    };

    explicit CaptureCore(QObject* parent = nullptr);
    explicit CaptureCore(Dependencies dependencies, QObject* parent = nullptr);
    ~CaptureCore() override;

    // ---- Session ----

    // Gets the camera ready while the rest of the application starts: sets
    // GStreamer up and lists the cameras on the configuration thread, and
    // returns at once. A start soon after finds the cameras listed.
    void prepare();

    // Sets `searching` and lists the cameras; then picks one (stored source,
    // then preference), configures the session and queues its start. `status`
    // ends running, denied, noCamera or failed, unless a later call took over.
    // The microphone opens alongside once the session runs.
    // `startFinished` follows, once for every start, when that start is over.
    void start();
    // Starts the camera ahead of the screen that will show it, so that the
    // session is set up while that screen is still being built: a start as
    // above, which the first start() within `lease` takes over instead of
    // starting again (its `startFinished` comes when this start is over). A
    // call that decides the status first (stop, use, select) ends the offer;
    // when nothing has taken it over by the end of the lease, the camera stops.
    //
    // The whole start runs on the configuration thread, the camera's pipeline
    // put together and playing included, so that its first pictures are ready
    // by the time the window is; the main thread only publishes the outcome.
    void startAhead(std::chrono::milliseconds lease);
    // Publishes the start made ahead now, when the configuration thread has
    // finished it, instead of when its queued answer is reached: a caller
    // about to show the camera's screen has it running from the start.
    // Does nothing while that start is still under way; never waits.
    void takeReadyAheadStart();
    // The camera's picture is on screen for the first time. A start made
    // ahead keeps the microphone closed until then (or until its lease ends):
    // opening it loads the sound server's plugins, which would otherwise run
    // while the first picture is being prepared. The device watch waits too.
    void pictureShown();
    // Stops frame and sound delivery at once, queues a stop of the session and
    // the microphone, and sets `idle`; a start or switch still waiting for the
    // cameras is dropped.
    void stop();

    // ---- Devices ----

    // Lists the cameras again: `searching`, then, once they are listed,
    // `noCamera` when none is found, else the former status (unless a later
    // call decided the status meanwhile).
    void refreshDevices();
    // Lists the cameras on the configuration thread and publishes them,
    // opening none and leaving the status as it is: what is connected is
    // known before the camera first runs.
    void discoverDevices();
    // The camera in use, else the one a start would use among those listed;
    // none when none is listed.
    std::optional<CameraDevice> expectedDevice() const;
    // Switches to the first camera of that source; for iPhone, looks again
    // for a while when none is listed yet. `finished` is called (on the main
    // thread) when the switch is over or a later call took over.
    void use(CameraSource source, std::function<void()> finished = {});
    // Switches the session to that camera; nothing when it is the one in use.
    void select(const CameraDevice& camera);
    // Follows cameras being connected and disconnected; only the first call
    // counts. The watch starts on the configuration thread.
    void watchForDeviceChanges();

    // Every camera, ranked, from a fresh discovery on the configuration
    // thread: `answer` gets them on the main thread, unless the core is gone
    // first. Publishes nothing; availableDevices() is the last published list.
    void allCameras(std::function<void(std::vector<CameraDevice>)> answer) const;

    static bool isIPhone(const CameraDevice& camera);
    static std::vector<CameraDevice> cameras(const std::vector<CameraDevice>& devices, CameraSource source);
    static std::optional<VideoFormat> bestFormat(const CameraDevice& camera);
    static Capabilities inspect(const CameraDevice& camera);

    // ---- Published state ----

    const Status& status() const { return status_; }
    const Capabilities& capabilities() const { return capabilities_; }
    const std::vector<CameraDevice>& availableDevices() const { return availableDevices_; }
    const std::optional<CameraDevice>& device() const { return device_; }
    const std::optional<QString>& arrivedPhone() const { return arrivedPhone_; }
    void clearArrivedPhone();
    bool hasContinuityCamera() const;
    // Sound is flowing from the microphone.
    bool hasAudio() const { return hasAudio_; }

    // The stored settings: the kind of camera (the computer's own unless
    // stored) and the preferred camera's id (default "").
    CameraSource cameraSource() const;
    QString preferredCameraID() const;

    // ---- Streams ----

    FrameStream& frames() { return frames_; }
    // The microphone's sound while the camera runs; callbacks run on the
    // microphone pipeline's streaming thread, in capture order.
    AudioSampleStream& audioSamples() { return audioSamples_; }

Q_SIGNALS:
    void statusChanged(const CaptureStatus& status);
    void capabilitiesChanged(const CaptureCapabilities& capabilities);
    void availableDevicesChanged(const std::vector<CameraDevice>& availableDevices);
    void deviceChanged(const std::optional<CameraDevice>& device);
    void arrivedPhoneChanged(const std::optional<QString>& arrivedPhone);
    void hasAudioChanged(bool hasAudio);
    // A start() is over (on the main thread): once for every start, also when a later call took over.
    void startFinished();
    // A start made ahead no longer waits for its picture: the picture is on
    // screen (pictureShown), or the start's lease ended without one. What
    // waited so as not to slow that picture down may run.
    void aheadPictureWaitOver();

private:
    bool requestAccess();
    std::optional<CaptureError> configure(const CameraDevice& camera);
    void finishStart();
    // Opens the microphone, or notes it wanted while sound waits for the picture.
    void startMicrophone();
    // Publishes the chosen camera and, once `setUp` has its session ready, the running status.
    void useChosen(const std::optional<CameraDevice>& chosen,
                   const std::function<std::optional<CaptureError>(const CameraDevice&)>& setUp);
    void refresh(quint64 request, std::function<void(bool current)> then);
    void continueUse(quint64 request, CameraSource source, std::function<void()> finished);
    void handleDevicesChanged();
    void applyDeviceChange(std::vector<CameraDevice> found);
    void handleSessionError(const QString& message);
    void pollForIPhone(quint64 request, int attemptsLeft, std::function<void()> finished);
    void logNoCameraForSource(CameraSource source);
    void beginWatch();
    // Begins the watch asked for once nothing it would slow down is under way.
    void beginDeferredWatch();

    void setStatus(Status status);
    void setCapabilities(Capabilities capabilities);
    void setAvailableDevices(std::vector<CameraDevice> devices);
    void setDevice(std::optional<CameraDevice> device);
    void setArrivedPhone(std::optional<QString> name);

    Dependencies dependencies_;
    Status status_;
    Capabilities capabilities_;
    std::vector<CameraDevice> availableDevices_;
    std::optional<CameraDevice> device_;
    std::optional<QString> arrivedPhone_;
    bool watching_ = false;
    // The device watch probes the cameras again; asked for while a start is
    // listing them, it begins once that start has queued its pipeline and,
    // for a start made ahead, once its first picture is on screen.
    bool watchDeferred_ = false;
    int startsListing_ = 0;
    // Counts the calls that decide the status; what an earlier one still
    // waits for is dropped once a later one has come.
    quint64 request_ = 0;
    // A start made ahead, offered to the next start() while it is the current call.
    struct AheadStart {
        quint64 request = 0;
        bool over = false;
        bool taken = false;  // by a start(), which is told once this start is over
    };
    std::shared_ptr<AheadStart> ahead_;
    // The start made ahead until its outcome is published.
    std::shared_ptr<AheadStart> aheadPending_;

    bool hasAudio_ = false;
    // Set by a start made ahead until the first picture is shown; meanwhile
    // a running session only notes that the microphone is wanted.
    bool soundWaitsForPicture_ = false;
    bool microphoneWanted_ = false;

    FrameStream frames_;
    AudioSampleStream audioSamples_;
    // After the stream it feeds, so it stops before the stream goes.
    std::unique_ptr<Microphone> microphone_;
    // Last: it feeds frames_, so it must stop before the streams go.
    std::unique_ptr<CaptureSession> session_;
};
