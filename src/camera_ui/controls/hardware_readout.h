#pragma once

#include "camera/devices/capture_capabilities.h"

#include <QString>
#include <QWidget>

class QLabel;

// The line above the quick controls: the chosen camera's highest frame rate
// and its tallest resolution, on a faint rounded plate.
class HardwareReadout : public QWidget {
    Q_OBJECT

public:
    explicit HardwareReadout(QWidget* parent = nullptr);

    void setCapabilities(const CaptureCapabilities& capabilities);

    // The whole frames per second, the fraction dropped (29.97 gives "29");
    // "—" for a rate that is not a finite number a camera could report.
    static QString frameRateText(double maxFrameRate);
    // "1080p"; "—" when the camera reports no height.
    static QString resolutionText(std::int32_t maxHeight);

    QString frameRateValue() const;
    QString resolutionValue() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    QLabel* fps_;
    QLabel* fpsLabel_;
    QLabel* resolution_;
    QLabel* resolutionLabel_;
    QWidget* divider_;
};
