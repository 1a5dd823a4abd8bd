#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// The badge shown while a camera is looked for: three rings that keep
// growing out of the centre and fading, 0.7 s apart, and an iris that turns
// once every 8 s. It moves only while on screen, through the time scale.
class ScanningPulse : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 130;

    explicit ScanningPulse(QWidget* parent = nullptr);

    struct Ring {
        double scale;
        double opacity;
    };
    // Ring i (0…2) after `seconds` of animation.
    static Ring ring(int index, double seconds);
    // The iris's turn in degrees after `seconds`.
    static double irisDegrees(double seconds);

    // Seconds of animation since the pulse came on screen.
    double seconds() const;

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QElapsedTimer clock_;
    QTimer frame_;
};
