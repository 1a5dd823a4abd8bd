#pragma once

#include "core/capture_mode.h"
#include "ui/sheets/window_session.h"

#include <QAbstractButton>
#include <QPointer>

#include <array>

class AnimatedValue;
class OrluneState;
class Popover;
class QLabel;
class QSlider;

// The capsule button of the options row that opens, above itself, the
// settings of the current mode: the speed of a time lapse, the slow-down of
// slo-mo, the background blur of portrait and cinematic and, in cinematic,
// the focus pull speed. It reads and writes those fields of the state and
// nothing else; its pills and sliders write at once, so its face follows
// every change, also while the popover stays open. In photo and video there
// is no button (and an open popover goes with it).
class ModeOptions : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kPopoverWidth = 240;
    static constexpr std::array<qint64, 4> kStrides{5, 15, 30, 60};
    static constexpr std::array<qint64, 3> kFactors{2, 4, 8};
    static constexpr double kMaxBlur = 30;
    static constexpr double kMinFocusPull = 0.3;
    static constexpr double kMaxFocusPull = 3.0;
    // The sliders move in whole steps of these sizes over the float fields.
    static constexpr double kBlurStep = 0.1;
    static constexpr double kFocusPullStep = 0.01;

    ModeOptions(OrluneState& state, WindowSession session, QWidget* parent = nullptr);
    // Its popover closes while it is being destroyed; that close must not
    // reach it any more.
    ~ModeOptions() override;

    static bool isShown(CaptureMode mode);
    // How long a minute of real time lasts at a time-lapse stride ("4 seconds").
    static QString secondsFor(qint64 stride);
    // The text on the button face for the state's mode ("15×", "4×", "12").
    static QString summary(const OrluneState& state);
    // The blur's reading in the panel: "Off" below 0.5, else the rounded value.
    static QString blurReading(float blur);
    static bool blurIsOff(float blur) { return blur < 0.5F; }
    static QString focusPullReading(float seconds);

    bool isOpen() const;
    void setOpen(bool open);
    Popover* popover() const { return popover_; }
    // The panel's sliders and blur reading while the mode has them.
    QSlider* blurSlider() const;
    QSlider* focusPullSlider() const;
    QLabel* blurValueLabel() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont summaryFont() const;
    QString symbol() const;
    void modeChanged(CaptureMode mode);
    void rebuildPanel();
    void refresh();

    OrluneState& state_;
    Popover* popover_;
    AnimatedValue* chevronTurn_;  // 0 closed, 1 open
    // The widgets of the panel in the popover, rebuilt with the mode.
    QPointer<QLabel> caption_;
    QPointer<QLabel> blurValue_;
    QPointer<QLabel> focusPullValue_;
    QPointer<QSlider> blurSlider_;
    QPointer<QSlider> focusPullSlider_;
    QList<QPointer<QAbstractButton>> pills_;
};
