#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

// A card the size of a preview card telling what became of a screenshot
// when the desktop has no notification service to tell it: a failure and its
// reason, or where a refused shot went and why. It leaves after the preview
// time unless the pointer rests on it (with no preview time it stays), and at
// a click.
class ShotNoticeCard : public QWidget {
    Q_OBJECT

public:
    ShotNoticeCard(const QString& summary, const QString& body, double seconds, QWidget* parent = nullptr);

    QString summary() const;
    QString body() const;
    bool countdownRunning() const { return countdown_.isActive(); }

Q_SIGNALS:
    // Once, when the card has been read (its time ran out or it was clicked).
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startCountdown();
    void dismiss();

    double seconds_;
    QLabel* summary_;
    QLabel* body_;
    QTimer countdown_;
    bool dismissed_ = false;
};
