#pragma once

#include "camera_ui/capture_controls.h"

#include <QWidget>

// The message of the last capture outcome on a dark capsule: errors in the
// recording red, other messages in the dark scheme's chrome colour, in either
// scheme (the capsule is dark in both); long messages wrap
// within 320 points.
class FeedbackToast : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMaxWidth = 320;

    explicit FeedbackToast(QWidget* parent = nullptr);

    void setFeedback(const CaptureFeedback& feedback);
    const CaptureFeedback& feedback() const { return feedback_; }
    QColor textColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont messageFont() const;
    QRectF textBounds() const;

    CaptureFeedback feedback_;
};
