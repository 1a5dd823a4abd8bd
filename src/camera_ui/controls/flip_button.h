#pragma once

#include <QAbstractButton>

#include <memory>

class AnimatedValue;
class CaptureCore;
class OrluneState;
class QMenu;

// The round button at the right end of the shutter row. Like a phone's flip
// button it moves to the next camera; with fewer than two cameras it mirrors
// or un-mirrors the preview instead, its disc turned half a turn while the
// preview is mirrored. Its context menu lists the cameras, rescans and
// toggles the mirroring.
class FlipButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kSide = 54;
    static constexpr double kSymbolSize = 19;

    FlipButton(CaptureCore& capture, OrluneState& state, QWidget* parent = nullptr);

    // Selects the camera after the current one in the published list (the
    // second when none is current), wrapping round; never changes the stored
    // camera source. Nothing with fewer than two cameras.
    void cycleCamera();

    // The context menu as it would open now; the caller owns it.
    std::unique_ptr<QMenu> contextMenu();

    // How far the disc is turned about its vertical axis, in degrees: 180 while mirrored.
    double turn() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void flip();
    void syncHelp();

    CaptureCore& capture_;
    OrluneState& state_;
    AnimatedValue* turn_;
    bool springNextTurn_ = false;  // a click turns the disc with a spring; the menu's toggle at once
};
