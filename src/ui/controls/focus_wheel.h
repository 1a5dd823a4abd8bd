#pragma once

#include <QWheelEvent>
#include <QWidget>

#include <concepts>
#include <utility>

// A control that the mouse wheel changes only once the user has chosen it
// (it holds the keyboard focus). Turned over it on the way down a scrolling
// page, the wheel scrolls the page instead of changing a setting unseen.
template <std::derived_from<QWidget> Control>
class FocusWheel : public Control {
public:
    template <typename... Arguments>
    explicit FocusWheel(Arguments&&... arguments) : Control(std::forward<Arguments>(arguments)...) {
        // A click or Tab gives it the focus; the wheel alone does not.
        this->setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (this->hasFocus()) {
            Control::wheelEvent(event);
        } else {
            event->ignore();  // on to the page around it
        }
    }
};
