#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QTimer;
class QWidget;

// The floating countdown panel of a timed shot, shared by the camera tab and
// the menu-bar panel. Made idle: nothing remaining, no panel, no ticking.
class CountdownPresenter : public QObject {
    Q_OBJECT

public:
    explicit CountdownPresenter(QObject* parent = nullptr) : QObject(parent) {}

    int remaining() const { return remaining_; }
    QWidget* window() const { return window_; }
    QTimer* ticker() const { return ticker_; }

private:
    int remaining_ = 0;
    QPointer<QWidget> window_;
    QPointer<QTimer> ticker_;
};
