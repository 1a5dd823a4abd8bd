#pragma once

#include <QAbstractButton>
#include <QPropertyAnimation>

// The kit's on/off switch: a capsule track, the accent while on and a grey
// that stands off the glass while off, with a white knob that slides across.
// Drawn at 0.85 of the desktop's switch size. Checking it by a click or by
// setChecked() moves the knob the same way.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(double position READ position WRITE setPosition)

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // The knob's place: 0 off, 1 on.
    double position() const { return position_; }
    void setPosition(double position);

    // The track's fill and the knob's rectangle at the knob's place now.
    QColor trackColour() const;
    QRectF knobRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;

private:
    void follow();

    double position_ = 0;
    QPropertyAnimation slide_;
};
