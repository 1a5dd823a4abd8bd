#pragma once

#include <QAbstractButton>
#include <QPointer>

// The application's icon at the head of the navigation, clipped to a rounded
// rectangle; its whole frame is the tap area. Its frame on screen is where the
// brand menu opens.
class AppIconButton : public QAbstractButton {
    Q_OBJECT

public:
    AppIconButton(double side, double cornerRadius, QSize frame, QMargins padding = {}, QWidget* parent = nullptr);

    // The icon's own rectangle on screen (empty while not shown).
    QRect markFrame() const;

    QSize sizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    // The application's icon changed (chosen in the settings), as its window
    // is told: drawn anew.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF iconRect() const;

    double side_;
    double radius_;
    QSize frame_;
    QMargins padding_;
    QPointer<QWidget> watchedWindow_;
};
