#pragma once

#include <QWidget>

// The self-timer's countdown over the picture: the picture dimmed and the
// seconds left in large thin numerals. A click anywhere on it asks to cancel.
class CountdownOverlay : public QWidget {
    Q_OBJECT

public:
    explicit CountdownOverlay(QWidget* parent = nullptr);

    void setSeconds(qint64 seconds);
    qint64 seconds() const { return seconds_; }

Q_SIGNALS:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    qint64 seconds_ = 0;
};
