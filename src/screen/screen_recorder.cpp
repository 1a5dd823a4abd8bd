#include "screen/screen_recorder.h"

#include <QPromise>

namespace {

template <typename T>
QFuture<T> readyFuture(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

}  // namespace

QString ScreenRecorder::rawValue(Target target) {
    switch (target) {
    case Target::display: return QStringLiteral("display");
    case Target::window: return QStringLiteral("window");
    case Target::region: return QStringLiteral("region");
    }
    return {};
}

std::optional<ScreenRecorder::Target> ScreenRecorder::targetFromRaw(const QString& raw) {
    for (const Target target : {Target::display, Target::window, Target::region}) {
        if (rawValue(target) == raw) return target;
    }
    return std::nullopt;
}

ScreenRecorder::ScreenRecorder(QObject* parent) : QObject(parent) {}

ScreenRecorder::~ScreenRecorder() = default;

void ScreenRecorder::setSelectedDisplayID(std::optional<uint32_t> id) {
    if (selectedDisplayID_ == id) return;
    selectedDisplayID_ = id;
    Q_EMIT selectedDisplayIDChanged(id);
}

void ScreenRecorder::setSelectedWindowID(std::optional<uint32_t> id) {
    if (selectedWindowID_ == id) return;
    selectedWindowID_ = id;
    Q_EMIT selectedWindowIDChanged(id);
}

void ScreenRecorder::setTarget(Target target) {
    if (target_ == target) return;
    target_ = target;
    Q_EMIT targetChanged(target);
}

void ScreenRecorder::setIncludesAudio(bool includesAudio) {
    if (includesAudio_ == includesAudio) return;
    includesAudio_ = includesAudio;
    Q_EMIT includesAudioChanged(includesAudio);
}

void ScreenRecorder::setShowsCursor(bool showsCursor) {
    if (showsCursor_ == showsCursor) return;
    showsCursor_ = showsCursor;
    Q_EMIT showsCursorChanged(showsCursor);
}

// Recording itself is not wired yet: every request reports that there is
// nothing to record.
QFuture<void> ScreenRecorder::refreshDisplays() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

std::optional<MonitorInfo> ScreenRecorder::currentDisplay() const { return std::nullopt; }

QFuture<std::expected<void, ScreenRecorderError>> ScreenRecorder::start() {
    return readyFuture<std::expected<void, ScreenRecorderError>>(std::unexpected(ScreenRecorderError::noDisplay()));
}

QFuture<std::expected<CapturedAsset, ScreenRecorderError>> ScreenRecorder::stop() {
    return readyFuture<std::expected<CapturedAsset, ScreenRecorderError>>(
        std::unexpected(ScreenRecorderError::notRecording()));
}
