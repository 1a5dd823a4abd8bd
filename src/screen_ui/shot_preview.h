#pragma once

#include "core/preference_choices.h"
#include "screen/screenshot.h"

#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <optional>

class AnimatedValue;

// One floating preview card of a screenshot: the picture, rounded, leaving by
// itself after the preview time unless the pointer rests on it; "Copy" and
// "Save" while hovered, a pin and a dismiss button in its top corners, and the
// screenshot file when dragged out. What the buttons do to the shot is the
// stack's business: the card announces them and only changes its own look.
class ShotPreview : public QWidget {
    Q_OBJECT

public:
    enum class Control { copy, save, pin, dismiss };

    static constexpr int kWidth = 300;

    ShotPreview(const Screenshot::Shot& shot, PreviewCorner corner, double seconds, int width = kWidth,
                QWidget* parent = nullptr);

    const Screenshot::Shot& shot() const { return shot_; }
    void setCorner(PreviewCorner corner) { corner_ = corner; }
    // The preview time, used by the next countdown; 0 or less: none.
    void setSeconds(double seconds) { seconds_ = seconds; }

    bool isHovering() const { return hovering_; }
    bool isCopied() const { return copied_; }
    bool isSaved() const { return saved_; }
    bool isLeaving() const { return leaving_; }
    bool countdownRunning() const { return countdown_.isActive(); }
    // The scaled length of the running countdown, in milliseconds.
    int countdownInterval() const { return countdown_.interval(); }

    // Runs the preview time afresh; nothing when it is 0 or less.
    void startCountdown();
    // Shrinks, fades and slides the card away, then dismisses its shot once.
    void leave();
    // The pointer entered or left the card.
    void setHovering(bool hovering);

    // Where the stack puts the card (its top-left corner in the stack) and
    // how large, moved there over the stack's animation when `animated`.
    void place(QPointF home, qreal scale, bool animated);
    QPointF home() const { return homeTo_; }
    // The card's shot left the list: the countdown stops, the card fades out
    // and then deletes itself.
    void takeAway();
    bool isTakenAway() const { return takenAway_; }

    // Where a control lies, in the card's own coordinates.
    QRectF controlRect(Control control) const;
    // Whether a control can be pressed now (the hover controls only while
    // hovered and not confirming).
    bool controlAvailable(Control control) const;
    // The card's picture as it is drawn now (for tests and screenshots).
    QImage render();

Q_SIGNALS:
    void hoveringChanged(bool hovering);
    // "Copy" and "Save" were pressed; the card shows its confirmation.
    void copyRequested();
    void saveRequested();
    void pinRequested();
    // Once per card, when it has left (by its own countdown or its button).
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void confirm(bool saved);
    void press(Control control);
    std::optional<Control> controlAt(QPointF point) const;
    void ensurePictures();
    void applyPosition();
    qreal drawnScale() const;

    Screenshot::Shot shot_;
    PreviewCorner corner_;
    double seconds_;
    int width_;

    bool hovering_ = false;
    bool copied_ = false;
    bool saved_ = false;
    bool leaving_ = false;
    bool takenAway_ = false;
    QTimer countdown_;

    AnimatedValue* hoverFade_;
    AnimatedValue* confirmFade_;
    AnimatedValue* leaveProgress_;
    AnimatedValue* presence_;  // 0 → 1 when entering the stack, back to 0 when taken away
    AnimatedValue* move_;      // 0 → 1 from the last placement to the new one

    QPointF homeFrom_, homeTo_;
    qreal scaleFrom_ = 1, scaleTo_ = 1;

    QImage picture_, hoverBlur_, confirmBlur_;  // made once, at the card's size
    std::optional<QPointF> pressAt_;
    std::optional<Control> pressed_;
};
