#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QMargins>
#include <QRect>
#include <QSize>

class QLabel;

// The application's one window: the main menu and the root view. It keeps
// the desktop's own title bar and frame.
//
// A new window opens at the default size scaled down evenly until it fits the
// free area of its screen (QScreen::availableGeometry) together with its
// frame, never below its content's minimum while the area allows that, and
// never larger than the area. The frame is only known once the window
// manager has framed the window: until then a title bar of the style's height
// is assumed, and when the real frame turns out larger the window is fitted
// again, once, so the shutter row is never below the screen's edge.
class OrluneWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize kDefaultSize{1020, 1180};

    // The size of the window's content when it opens on a screen whose free
    // area is `availableArea`, with a frame of `frame` around the content and
    // a content minimum of `minimum`. An empty area (no screen) gives the
    // default size.
    static QSize openingSize(const QSize& availableArea, const QMargins& frame = {}, const QSize& minimum = {});

    // Where the framed window goes so that all of it lies inside `available`:
    // `framed` moved the least distance needed, or at the area's top-left
    // corner when it is larger than the area.
    static QRect placedWithin(const QRect& framed, const QRect& available);

    explicit OrluneWindow(QWidget* parent = nullptr);

    // A notice in the middle of the window, over its content (the
    // application saving a recording before it ends); empty text hides it.
    void showNotice(const QString& text);
    QString notice() const;

Q_SIGNALS:
    // The user closed the window; it is deleted afterwards.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeNotice();
    // The frame the window manager gave the window, or none yet.
    QMargins frame() const;
    // The frame assumed before the window manager has framed the window.
    QMargins assumedFrame() const;
    // Sizes the window to the screen's room left by `frame`, keeping its
    // size when asked and it fits, and places it wholly on the screen once framed.
    void fitToScreen(const QMargins& frame, bool keepFittingSize);
    // Once the real frame is known, fits the window again if it is larger
    // than the frame assumed when it opened.
    void fitOnceFramed();

    QSize constructedSize_;
    bool opened_ = false;
    bool framed_ = false;
    bool fitting_ = false;

    QPointer<QLabel> notice_;
};
