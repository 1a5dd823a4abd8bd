#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class ScrollingCapture;

// The content of the scrolling capture bar: the frame count, the stitch as it
// grows, and Done and Cancel. It follows the capture's count and stitch.
class ScrollingCaptureControls : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 186;
    static constexpr QSize kPreviewSize{150, 210};

    ScrollingCaptureControls(ScrollingCapture& scrolling, std::function<void()> done, std::function<void()> cancel,
                             QWidget* parent = nullptr);

    QString frameCountText() const;
    // Whether the preview shows "Nothing yet" (no stitch yet).
    bool showsPlaceholder() const;
    QPushButton* doneButton() const { return done_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    class Preview;
    void refresh();

    ScrollingCapture& scrolling_;
    QLabel* count_ = nullptr;
    Preview* preview_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
