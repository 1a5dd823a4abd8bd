#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QWidget;

// Keeps a window that is not on screen yet from painting for a moment, so
// that its first paint can show content that is about to arrive instead of a
// placeholder that would be painted and replaced at once. Once a window has
// been painted, every later paint waits for the display server to take the
// previous picture, so a placeholder first costs more than the moment waited.
// While it holds, the window's backing store is made and written once, so
// that the first paint does not pay for fresh memory either. The hold ends
// with release(), when its time limit passes, or when it goes.
class FirstPaintHold : public QObject {
    Q_OBJECT

public:
    // Holds nothing when `window` is already on screen.
    FirstPaintHold(QWidget* window, std::chrono::milliseconds limit);
    ~FirstPaintHold() override;

    FirstPaintHold(const FirstPaintHold&) = delete;
    FirstPaintHold& operator=(const FirstPaintHold&) = delete;

    bool isHolding() const { return holding_; }
    void release();

private:
    void prepareBackingStore();

    QPointer<QWidget> window_;
    QTimer limit_;
    bool holding_ = false;
};
