#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The frames of a clip's trim strip: twelve stills at equal steps through
// the clip (the step's start, the last at eleven twelfths), each the frame
// on screen at that time, upright and fitted into 160 × 160. They are made
// one after another on the thread "orlune.editing.strip" and delivered once,
// all together, on the thread the loader lives on. A new load, or the
// loader going away, cancels the one before between two frames; a result of
// an earlier load is never delivered.
class TrimThumbnailLoader final : public QObject {
    Q_OBJECT

public:
    static constexpr int kCount = 12;
    static constexpr int kSide = 160;

    explicit TrimThumbnailLoader(QObject* parent = nullptr);
    ~TrimThumbnailLoader() override;

    // Starts loading the frames of `path`, cancelling any load before it.
    // Gives the load's generation, which `loaded` carries.
    std::uint64_t load(const QString& path);
    // Cancels the running load: it delivers nothing.
    void cancel();
    std::uint64_t generation() const { return generation_; }

    // The frames themselves, on the calling thread; frames that cannot be
    // made are left out, and a file that cannot be read gives none.
    // `cancelled` is asked between frames: once it says yes, what was made
    // so far is given back.
    static std::vector<QImage> frames(const QString& path, const std::function<bool()>& cancelled = {});

Q_SIGNALS:
    // The frames of the newest load, between none and twelve, in time order.
    void loaded(const QString& path, std::uint64_t generation, const std::vector<QImage>& frames);

private:
    std::uint64_t generation_ = 0;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};
