#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QUrl>
#include <QWidget>

class AnimatedValue;

// The card that flies across the viewfinder right after a capture is stored:
// the capture's picture appears in the middle and glides, shrinking and
// fading, to below the lower-left corner where the last-capture well sits.
// It covers the viewfinder area it is given and lets every click through.
// Photos and movies fly alike; the picture (a movie's first frame) comes from
// the thumbnail loader through setPicture(); until then the card shows its
// plain placeholder and flies all the same.
class CaptureFlight : public QWidget {
    Q_OBJECT

public:
    static constexpr QSizeF kCardSize{168, 126};
    static constexpr double kFlightSeconds = 0.52;

    // How the card is drawn at a point of its flight (0 in the middle, 1 landed).
    struct Pose {
        QPointF centre;
        double scale;
        double opacity;
        double cornerRadius;
    };
    static Pose pose(QSizeF space, double landed);

    CaptureFlight(QUrl url, bool isVideo, QWidget* parent = nullptr);

    QUrl url() const { return url_; }
    bool isVideo() const { return isVideo_; }
    bool isLanded() const { return landed_; }
    double progress() const;

    void setPicture(const QImage& picture);
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QUrl url_;
    bool isVideo_;
    bool landed_ = false;
    QImage picture_;
    AnimatedValue* flight_;
};
