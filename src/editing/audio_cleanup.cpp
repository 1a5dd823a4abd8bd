#include "editing/audio_cleanup.h"

#include "editing/audio_cleanup_channel_chain.h"
#include "editing/audio_cleanup_run.h"
#include "media/ffmpeg_handles.h"
#include "platform/private_folder.h"
#include "platform/xdg_paths.h"

#include <QFile>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace AudioCleanup {

namespace {

// One clean-up at a time, on a thread of its own: each holds a decoder and
// an encoder and would only slow the other down. The pool lives as long as
// the process, so a clean-up outlives the window that started it.
QThreadPool& cleanupPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setObjectName(QStringLiteral("orlune.editing.audio"));
        pool.setMaxThreadCount(1);
        return true;
    }();
    (void)configured;
    return pool;
}

}  // namespace

QString workFolder() {
    const QString runtime = XdgPaths::appRuntime();
    return (runtime.isEmpty() ? XdgPaths::appCache() : runtime) + QStringLiteral("/cleanup");
}

std::vector<float> filter(std::span<const float> samples, float sampleRate, const Settings& settings) {
    std::vector<float> cleaned(samples.begin(), samples.end());
    ChannelChain chain(settings, sampleRate);
    chain.run(cleaned);
    return cleaned;
}

QFuture<std::expected<QString, EditorError>> process(const QString& path, const Settings& settings,
                                                    Progress progress) {
    auto promise = std::make_shared<QPromise<std::expected<QString, EditorError>>>();
    promise->start();
    QFuture<std::expected<QString, EditorError>> future = promise->future();
    cleanupPool().start([promise, path, settings, progress = std::move(progress)] {
        const QString folder = workFolder();
        if (auto made = PrivateFolder::make(folder); !made)
            promise->addResult(std::unexpected(EditorError::writeFailed(made.error().errorDescription())));
        else
            promise->addResult(CleanupRun::run(path, settings, progress, folder));
        promise->finish();
    });
    return future;
}

bool hasSound(const QString& path) {
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&raw, name.constData(), nullptr, nullptr) < 0) return false;
    const Ffmpeg::InputContextPtr input(raw);
    for (unsigned index = 0; index < input->nb_streams; ++index)
        if (input->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return true;
    return false;
}

}  // namespace AudioCleanup
