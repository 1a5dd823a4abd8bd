#pragma once

#include "camera/stream/frame_stream.h"
#include "media/gstreamer/microphone_error.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class GstMicrophonePipeline;
class SerialWorkQueue;

// The camera's microphone: the default sound input, or the test microphone
// (ORLUNE_TEST_MICROPHONE). Opening it (finding the device, connecting to the
// sound server) runs on its own "orlune.camera.microphone" thread, so a slow,
// missing or refused microphone never holds up the camera; its buffers are
// published on `samples` from the pipeline's streaming thread. A failure is
// logged once (until sound has flowed again) and leaves the camera silent.
// Lives on the main thread.
class Microphone : public QObject {
    Q_OBJECT
public:
    explicit Microphone(AudioSampleStream& samples, QObject* parent = nullptr);
    ~Microphone() override;

    // Opens the microphone unless it is open or opening already.
    void start();
    // Stops publishing at once and closes the microphone.
    void stop();

    // Sound has arrived since the last start and nothing has failed since.
    bool isFlowing() const { return flowing_; }

Q_SIGNALS:
    void flowingChanged(bool flowing);

private:
    struct Link;

    void open(quint64 generation, const QString& description);
    void fail(quint64 generation, const MicrophoneError& problem);
    void setFlowing(bool flowing);

    AudioSampleStream& samples_;
    std::shared_ptr<Link> link_;
    quint64 generation_ = 0;
    bool started_ = false;
    bool flowing_ = false;
    std::optional<MicrophoneError> lastProblem_;

    // Made, played and dropped only on the microphone thread (or once that is gone).
    std::unique_ptr<GstMicrophonePipeline> pipeline_;
    // Last: it goes first, so no work item outlives what it uses.
    std::unique_ptr<SerialWorkQueue> queue_;
};
