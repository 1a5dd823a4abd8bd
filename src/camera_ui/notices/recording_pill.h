#pragma once

#include <QWidget>

// The recording time pill: a red dot and the time as "mm:ss" on a dark
// capsule, shown at the top of the camera tab while a recording runs.
class RecordingPill : public QWidget {
    Q_OBJECT

public:
    explicit RecordingPill(QWidget* parent = nullptr);

    void setSeconds(double seconds);
    QString text() const { return text_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont clockFont() const;

    QString text_;
};
