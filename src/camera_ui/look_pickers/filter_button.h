#pragma once

#include "ui/sheets/window_session.h"

#include <QWidget>

class FilterStrip;
class LookCapsuleButton;
class OrluneState;
class Popover;

// The filter capsule of the options row: it names the current filter and
// opens, above itself, a popover titled "FILTER" with the filter strip. A
// pick keeps the popover open; the capsule follows the id at once.
class FilterButton : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPopoverWidth = 258;
    static constexpr int kPadding = 14;

    FilterButton(OrluneState& state, WindowSession session, QWidget* parent = nullptr);
    // Its popover closes while it is being destroyed; that close must not
    // reach it any more.
    ~FilterButton() override;

    LookCapsuleButton* capsule() const { return capsule_; }
    Popover* popover() const { return popover_; }
    FilterStrip* strip() const { return strip_; }
    bool isOpen() const;
    void setOpen(bool open);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();

    OrluneState& state_;
    LookCapsuleButton* capsule_;
    Popover* popover_;
    FilterStrip* strip_ = nullptr;
};
