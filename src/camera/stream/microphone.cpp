/*
 * Opens and closes the microphone pipeline on a work queue, while the main thread decides which
 * opening is current. Each start, stop or failure that takes effect raises a generation number;
 * openings, buffers and queued reports carry the number they were made under and are dropped once
 * it has moved on. Buffers go straight from the pipeline to the subscribers, and the first one of
 * an opening also tells the main thread that sound flows.
 */
#include "camera/stream/microphone.h"

#include "camera/devices/test_microphone.h"
#include "core/serial_work_queue.h"
#include "media/gstreamer/gst_microphone_pipeline.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"

#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcMicrophone, "com.renholt.tamsel.capture")

// What the pipeline's threads share with the main thread: which opening is
// current, and whether its first sound has been announced.
struct Microphone::Link {
    std::atomic<quint64> generation{0};
    std::atomic<bool> announced{false};
};

Microphone::Microphone(AudioSampleStream& samples, QObject* parent)
    : QObject(parent),
      samples_(samples),
      link_(std::make_shared<Link>()),
      queue_(std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.camera.microphone"))) {}

Microphone::~Microphone() {
    // Real generations begin at 1, so 0 matches none and buffers still arriving are dropped. The
    // queue goes next because its work items use pipeline_.
    link_->generation.store(0);
    queue_.reset();
    pipeline_.reset();
}

void Microphone::start() {
    assertMainThread();
    if (started_) return;
    started_ = true;
    const quint64 generation = ++generation_;
    link_->generation.store(generation);
    link_->announced.store(false);
    queue_->post([this, generation, description = TestMicrophone::description()] { open(generation, description); });
}

void Microphone::stop() {
    assertMainThread();
    if (!started_) return;
    started_ = false;
    link_->generation.store(++generation_);
    setFlowing(false);
    queue_->post([this] { pipeline_.reset(); });
}

void Microphone::open(quint64 generation, const QString& description) {
    pipeline_.reset();
    // A start, stop and start in quick succession give generations 1, 2 and 3; if the first
    // opening runs only then, it carries 1, sees 3 and leaves the device alone.
    if (link_->generation.load() != generation) return;
    const auto reportFailure = [this, generation](const MicrophoneError& problem) {
        QMetaObject::invokeMethod(this, [this, generation, problem] { fail(generation, problem); },
                                  Qt::QueuedConnection);
    };
    auto onSamples = [this, link = link_, generation](AudioBuffer buffer) {
        if (link->generation.load() != generation) return;
        samples_.publish(buffer);
        // exchange() returns the old value, so only the first buffer of an opening posts to the
        // main thread.
        if (!link->announced.exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    // A stop or failure may have been handled while this call waited in the event
                    // queue.
                    if (generation != generation_) return;
                    lastProblem_.reset();
                    setFlowing(true);
                },
                Qt::QueuedConnection);
        }
    };
    auto created = GstMicrophonePipeline::create(description, std::move(onSamples), reportFailure);
    if (!created) return reportFailure(created.error());
    if (auto played = (*created)->play(); !played) return reportFailure(played.error());
    pipeline_ = std::move(*created);
}

void Microphone::fail(quint64 generation, const MicrophoneError& problem) {
    if (generation != generation_) return;
    setFlowing(false);
    // Each start tries again; the same failure is told once.
    if (problem != lastProblem_) {
        qCInfo(lcMicrophone).noquote() << QStringLiteral("Recording without sound: %1").arg(problem.errorDescription());
        lastProblem_ = problem;
    }
    // A broken pipeline is closed; the next start opens a new one.
    started_ = false;
    // A broken pipeline may report more than once: if generation 3 failed, the number is now 4 and
    // a second report carrying 3 is ignored.
    link_->generation.store(++generation_);
    queue_->post([this] { pipeline_.reset(); });
}

void Microphone::setFlowing(bool flowing) { setField(this, flowing_, flowing, &Microphone::flowingChanged); }
