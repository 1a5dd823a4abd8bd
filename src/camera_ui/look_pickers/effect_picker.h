#pragma once

#include "ui/sheets/window_session.h"

#include <QWidget>

#include <optional>

class LookCapsuleButton;
class OrluneState;
class Popover;
class QAbstractButton;

// The effect capsule of the options row: it names the current creative
// effect and opens, above itself, a popover with a wide "None" chip and the
// effects in titled sections of two columns, in a scroll view as tall as the
// screen allows. Any pick, "None" included, closes the popover.
class EffectPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPopoverWidth = 262;
    static constexpr double kMaxHeight = 460;
    static constexpr double kScreenShare = 0.66;
    static constexpr int kFallbackVisibleHeight = 700;

    EffectPicker(OrluneState& state, WindowSession session, QWidget* parent = nullptr);
    // Its popover closes while it is being destroyed; that close must not
    // reach it any more.
    ~EffectPicker() override;

    // The tallest the popover may be for the visible height of the screen
    // under the pointer (none: no screen at all).
    static double maxHeight(std::optional<int> visibleHeight);
    // The visible height of the screen under the pointer, else the primary
    // screen's, else none.
    static std::optional<int> visibleHeight();
    // Whether sections of these sizes fit without scrolling under a height limit.
    static bool fits(int sections, int rows, double maxHeight);

    LookCapsuleButton* capsule() const { return capsule_; }
    Popover* popover() const { return popover_; }
    bool isOpen() const;
    void setOpen(bool open);
    // The chips of the open popover, "None" first; the lit one is checked.
    QList<QAbstractButton*> chips() const;
    bool showsScrollHint() const { return showsHint_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    QWidget* buildContent();

    OrluneState& state_;
    LookCapsuleButton* capsule_;
    Popover* popover_;
    bool showsHint_ = false;
};
