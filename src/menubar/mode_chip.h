#pragma once

#include "core/capture_mode.h"

#include <QAbstractButton>

// One button of the tray panel's mode strip: the mode's symbol on a small
// plate, in the accent when it is the camera's mode.
class ModeChip : public QAbstractButton {
    Q_OBJECT

public:
    ModeChip(CaptureMode mode, QWidget* parent = nullptr);

    static QString symbol(CaptureMode mode);
    static QString toolTipText(CaptureMode mode);

    CaptureMode mode() const { return mode_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CaptureMode mode_;
    bool selected_ = false;
};
