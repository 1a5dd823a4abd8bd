#pragma once

#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;

// The thanks after a problem report: a ring that fills over `seconds`, the
// text and a close button. The ring advances by 0.03 ÷ `seconds` every 0.03 s
// while the toast is shown; hidden before its time, it stops without asking
// to go. It announces `dismissed` once, when the ring is full or the close
// button is pressed; its owner removes it. Main thread.
class ThankYouToast : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTick = 0.03;

    explicit ThankYouToast(double seconds, QWidget* parent = nullptr);

    double progress() const { return progress_; }
    bool isTicking() const;
    QString text() const;
    QToolButton* closeButton() const { return close_; }
    // One step of the timer; exposed so the progression can be checked.
    void advance();
    // What the close button does.
    void dismiss();

Q_SIGNALS:
    // Once, when the ring is full or the user closed the toast.
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
    void finish();

    double seconds_;
    double progress_ = 0;
    bool dismissed_ = false;
    QTimer* ticker_;
    QWidget* ring_;
    QLabel* text_;
    QToolButton* close_;
};
