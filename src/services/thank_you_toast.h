#pragma once

#include <QWidget>

#include <functional>

class QTimer;

// The thank-you toast after a problem report: a timer of 0.03 s advances its
// progress by 0.03 ÷ `seconds` and calls `onDismiss` once it reaches 1.
class ThankYouToast : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTick = 0.03;

    ThankYouToast(double seconds, std::function<void()> onDismiss, QWidget* parent = nullptr);

    double progress() const { return progress_; }
    // One step of the timer; exposed so the progression can be checked.
    void advance();

private:
    double seconds_;
    std::function<void()> onDismiss_;
    double progress_ = 0;
    bool dismissed_ = false;
    QTimer* ticker_;
};
