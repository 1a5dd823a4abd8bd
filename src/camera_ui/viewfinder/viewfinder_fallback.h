#pragma once

#include "camera/stream/capture_status.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;
class ScanningPulse;

// What the picture area shows while the camera is not running: what the
// camera is doing or what is wrong, on black, with a way out where the user
// has one (the desktop's privacy settings, a new scan for cameras).
class ViewfinderFallback : public QWidget {
    Q_OBJECT

public:
    explicit ViewfinderFallback(QWidget* parent = nullptr);

    void setStatus(const CaptureStatus& status);
    const CaptureStatus& status() const { return status_; }
    // Whether a scan button is offered (off at first); its click emits scanRequested.
    void setOffersScan(bool offers);
    // The part of the view, in its own coordinates, that the tab's controls
    // leave clear: the words and buttons are centred in it, the black fills
    // the whole view. The whole view until set.
    void setContentArea(const QRect& area);

    // The title and detail of a status, as shown.
    static QString title(const CaptureStatus& status);
    static QString detail(const CaptureStatus& status);
    // The symbol above the title; none while searching, which shows the pulse.
    static QString symbol(const CaptureStatus& status);

    QString titleText() const;
    QString detailText() const;
    ScanningPulse* pulse() const { return pulse_; }
    // Present only where the table shows them; none otherwise.
    QAbstractButton* scanButton() const;
    QAbstractButton* privacyButton() const;

Q_SIGNALS:
    void scanRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    CaptureStatus status_;
    bool offersScan_ = false;
    QVBoxLayout* column_;
    QLabel* symbol_;
    ScanningPulse* pulse_;
    QLabel* title_;
    QLabel* detail_;
    QAbstractButton* privacy_;
    QAbstractButton* scan_;
};
