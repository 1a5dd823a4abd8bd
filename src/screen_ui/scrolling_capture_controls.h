#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class CapsuleButton;
class PlateLabel;
class ScrollingCapturing;

// The content of the scrolling capture bar: the frame count, the stitch as it
// grows, and Done and Cancel. It follows the capture's count and stitch.
class ScrollingCaptureControls : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 186;
    static constexpr QSize kPreviewSize{150, 210};

    explicit ScrollingCaptureControls(ScrollingCapturing& scrolling, QWidget* parent = nullptr);

    QString frameCountText() const;
    // Whether the preview shows "Nothing yet" (no stitch yet).
    bool showsPlaceholder() const;
    // What the panel tells the user over the preview; empty while nothing.
    QString hintText() const;
    // The part of the controls (their own points) that looks the same all
    // through a capture: the buttons' row, within the rounded edge.
    QRect steadyArea() const;
    CapsuleButton* doneButton() const { return done_; }
    CapsuleButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    void doneRequested();
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    class Preview;
    void refresh();

    ScrollingCapturing& scrolling_;
    QLabel* count_ = nullptr;
    Preview* preview_ = nullptr;
    PlateLabel* hint_ = nullptr;
    CapsuleButton* done_ = nullptr;
    CapsuleButton* cancel_ = nullptr;
};
