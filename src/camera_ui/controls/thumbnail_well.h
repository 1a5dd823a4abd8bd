#pragma once

#include "core/captured_asset.h"

#include <QImage>
#include <QWidget>

#include <optional>

class AnimatedValue;

// The last-capture well at the left of the shutter row: the last capture's
// picture in a small rounded square (a picture symbol before the first
// capture). It bounces with an accent outline while the capture pulse is up,
// and a click opens the captures.
class ThumbnailWell : public QWidget {
    Q_OBJECT

public:
    static constexpr double kSide = 54;
    static constexpr double kPulseScale = 1.14;

    explicit ThumbnailWell(QWidget* parent = nullptr);

    void setAsset(const std::optional<CapturedAsset>& asset);
    const std::optional<CapturedAsset>& asset() const { return asset_; }
    void setPulse(bool pulse);

    bool hasPicture() const { return !picture_.isNull(); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();
    // A picture load for the current asset ended.
    void pictureLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadPicture();

    std::optional<CapturedAsset> asset_;
    QImage picture_;
    quint64 generation_ = 0;  // loads for an earlier asset are ignored
    AnimatedValue* pulse_;    // 0 at rest, 1 bounced
};
