#pragma once

#include "camera/devices/camera_device.h"
#include "ui/sheets/window_session.h"

#include <QWidget>

#include <optional>
#include <vector>

class AnimatedValue;
class CaptureCore;
class Popover;
class ThinkingDots;

// The chip under the top strip that names the camera in use. With more than
// one camera, or any phone, it is a menu: a click opens a popover listing the
// cameras (computer-side ones first, then phones, each group by name) and,
// while no phone is listed, a way to learn how to connect one. Otherwise it is
// a passive label. It switches cameras only through the capture core.
class CameraSourceToggle : public QWidget {
    Q_OBJECT

public:
    enum class Form { label, menu };

    static constexpr int kPopoverWidth = 236;
    static constexpr int kMaxNameLength = 18;  // in grapheme clusters, the ellipsis included

    CameraSourceToggle(CaptureCore& capture, WindowSession session, QWidget* parent = nullptr);
    // Its popover closes while it is being destroyed; that close must not
    // reach it any more.
    ~CameraSourceToggle() override;

    Form form() const;
    bool isSwitching() const { return switching_; }
    bool isHovering() const { return hovering_; }
    bool isShowing() const { return showing_; }
    void setShowing(bool showing);
    Popover* popover() const { return popover_; }
    // The text the chip shows now.
    QString chipText() const;

    // The symbol a camera is drawn with.
    static QString symbol(const std::optional<CameraDevice>& camera);
    // The short name of a camera: without a trailing " Camera" or " Webcam",
    // trimmed, at most kMaxNameLength graphemes; "No camera" without one.
    static QString name(const std::optional<CameraDevice>& camera);
    // Names in plain text order: Unicode scalar values after canonical
    // composition, case-sensitive, not locale-aware.
    static bool nameBefore(const QString& left, const QString& right);
    // The picker's order: a stable sort putting computer-side cameras before
    // phones, each group by name.
    static std::vector<CameraDevice> ordered(std::vector<CameraDevice> cameras);

    // Switches to the camera (nothing when it is the one in use): first to
    // its source, then to it when the source's first camera is another. The
    // switch runs to its end even when the chip goes away meanwhile.
    void choose(const CameraDevice& camera);

    QSize sizeHint() const override;

Q_SIGNALS:
    void switchingChanged(bool switching);
    void showingChanged(bool showing);
    // The popover's offer was taken: the owner explains how to connect a phone.
    void explainRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setSwitching(bool switching);
    void setHovering(bool hovering);
    void camerasChanged();
    void rebuildPicker();
    QFont chipFont() const;
    bool isCurrent(const CameraDevice& camera) const;

    CaptureCore& capture_;
    bool switching_ = false;
    bool hovering_ = false;
    bool showing_ = false;
    Popover* popover_;
    ThinkingDots* dots_;
    AnimatedValue* hover_;    // 0 at rest, 1 under the pointer
    AnimatedValue* chevron_;  // turns, 0 closed, 0.5 open
};
