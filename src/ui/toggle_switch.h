/*
 * Declares a checkable button that keeps its drawn position apart from its checked state, so that
 * a property animation can bring the first to the second.
 */
#pragma once

#include <QAbstractButton>
#include <QPropertyAnimation>

// A painted on/off switch in the accent colour; its knob slides.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(double position READ position WRITE setPosition)

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    double position() const { return position_; }
    void setPosition(double position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void follow();
    double position_ = 0;
    // Finds its target by the property's name, "position", so the two must be renamed together.
    QPropertyAnimation slide_;
};
