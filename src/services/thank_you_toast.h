#pragma once

#include <QWidget>

class QTimer;

// The thank-you toast after a problem report: a timer of 0.03 s advances its
// progress by 0.03 ÷ `seconds` and announces `dismissed` once it reaches 1.
class ThankYouToast : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTick = 0.03;

    explicit ThankYouToast(double seconds, QWidget* parent = nullptr);

    double progress() const { return progress_; }
    // One step of the timer; exposed so the progression can be checked.
    void advance();

Q_SIGNALS:
    // Once, when the progress reaches 1.
    void dismissed();

private:
    double seconds_;
    double progress_ = 0;
    bool dismissed_ = false;
    QTimer* ticker_;
};
