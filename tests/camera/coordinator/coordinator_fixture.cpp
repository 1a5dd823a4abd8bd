/*
 * Builds a capture core, photo library, state and profile store around a generated test camera,
 * and gives tests the means to wait for what happens asynchronously. SetUp makes everything but
 * the coordinator; a test then calls makeCoordinator and, if it needs frames, startCamera. Two
 * counters drive the waits: one rises with each camera frame, the other with each stored capture
 * the coordinator reports. TearDown lets running work end before it takes the objects apart.
 */
#include "coordinator_fixture.h"

#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/devices/test_camera.h"
#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

void CoordinatorFixture::SetUp() {
    // Set before the capture core is built, so the description is in place whenever the core looks
    // for a camera.
    qputenv(TestCamera::kEnvironmentVariable, cameraDescription().toUtf8());
    backend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::authorized;
    library = std::make_unique<PhotoLibrary>(backend);
    state = std::make_unique<OrluneState>();
    profiles = std::make_unique<ProfileStore>();
    CaptureCore::Dependencies dependencies;
    dependencies.settings = std::make_shared<InMemoryCameraSettingsStore>();
    capture = std::make_unique<CaptureCore>(std::move(dependencies));
}

QString CoordinatorFixture::cameraDescription() const { return QStringLiteral("videotestsrc is-live=true pattern=ball"); }

void CoordinatorFixture::TearDown() {
    if (coordinator && coordinator->isRecording()) {
        // A trigger during a recording ends it; the wait then covers the work that follows the
        // stop.
        coordinator->trigger();
        waitUntil([this] { return !coordinator->isBusy() && !coordinator->isRecording(); });
    }
    waitUntil([this] { return !coordinator || !coordinator->isBusy(); });
    // The coordinator was built on references to the other objects, so it goes first, while they
    // all still exist.
    coordinator.reset();
    frameCounter_.reset();
    if (capture) capture->stop();
    library->waitForIdle();
    capture.reset();
}

void CoordinatorFixture::makeCoordinator(CaptureCoordinator::Options options) {
    // A test's own sounds win; the fixture's are used only when none were given.
    if (!options.sounds) options.sounds = sounds;
    coordinator = std::make_unique<CaptureCoordinator>(*capture, *state, *profiles, *library, std::move(options));
    QObject::connect(coordinator.get(), &CaptureCoordinator::captureStored, [this] { ++hookCalls; });
}

void CoordinatorFixture::startCamera() {
    // The callback holds the counter rather than the fixture, so it touches no other member when a
    // frame arrives.
    frameCounter_ = capture->frames().subscribe([seen = framesSeen_](const CameraFrame&) { ++*seen; });
    capture->start();
    // Waits only while the camera is being looked for: one refused, missing
    // or broken fails the test at once, with the reason.
    const bool decided = waitUntil([this] { return capture->status() != CaptureStatus::searching(); }, kStartLimit);
    ASSERT_TRUE(capture->status().isRunning())
        << (decided ? "the test camera did not start: " : "the test camera was still being looked for: ")
        << describe(capture->status()).toStdString();
    ASSERT_TRUE(waitUntil([this] { return framesSeen_->load() > 0; })) << "the test camera sent no frame";
}

bool CoordinatorFixture::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return spinUntil(condition, limit);
}

// Four rounds see through a chain of four events, each posted by the one before. Timers not yet
// due and work on other threads are not waited for.
void CoordinatorFixture::settle() {
    // Each round ends with a marker queued behind everything posted so far;
    // what those events queue in turn lands behind it, for the next round.
    for (int round = 0; round < 4; ++round) {
        bool reached = false;
        // The flag is captured by reference, which holds because the loop below does not leave the
        // round before the marker has run.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        while (!reached) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void CoordinatorFixture::waitOutDelay(std::chrono::milliseconds productDelay) {
    QElapsedTimer timer;
    timer.start();
    const qint64 scaled = TimeScale::scaled(productDelay).count();
    waitUntil([&] { return timer.elapsed() >= scaled; });
    // The product's own timer may fire at about the same moment, so what it queues is let through
    // before the test looks.
    settle();
}

bool CoordinatorFixture::waitForCameraFrames(int count) {
    // Counts from now: with 12 frames seen and a count of 3, the target is 15. Frames are counted
    // only after startCamera has subscribed.
    const int target = framesSeen_->load() + count;
    if (!waitUntil([&] { return framesSeen_->load() >= target; })) return false;
    settle();
    return true;
}

QStringList CoordinatorFixture::captureFiles(const QString& extension) {
    const QDir folder(CaptureFileNaming::outputDirectory());
    return folder.entryList({QStringLiteral("Orlune-*.") + extension}, QDir::Files, QDir::Name);
}

// Reads the count from the profile file itself, not from memory. The result is -1 when the file
// cannot be opened, does not hold exactly one profile, or has no whole number under the key, so 0
// is a count really stored.
qint64 CoordinatorFixture::storedCount(const char* key) const {
    QFile file(profiles->filePath());
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).array();
    if (list.size() != 1) return -1;
    return list.first().toObject().value(QStringLiteral("stats")).toObject().value(QLatin1String(key)).toInteger(-1);
}

bool CoordinatorFixture::waitForStoredCapture(std::chrono::milliseconds timeout) {
    // Only captures reported after this point count. If the report came before the call, the wait
    // runs to its limit and returns false.
    const int before = hookCalls;
    return waitUntil([&] { return hookCalls > before && !coordinator->isBusy(); }, timeout);
}
