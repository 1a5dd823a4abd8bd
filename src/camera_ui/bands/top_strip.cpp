/*
 * Lines up three widgets in one row and ties them to the camera state. A click on the controls
 * button only writes clusterExpanded to the state; the button's look then follows the state's
 * signal. Positions are worked out by hand in layOut(), which runs on a resize, on a change of
 * mode or format and when a badge is set.
 */
#include "camera_ui/bands/top_strip.h"

#include "camera_ui/controls/controls_capsule_button.h"
#include "camera_ui/controls/format_menu_button.h"
#include "core/orlune_state.h"

TopStrip::TopStrip(OrluneState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      formatMenu_(new FormatMenuButton(state, this)),
      controlsButton_(new ControlsCapsuleButton(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The signal connected below reports only later changes, so the starting value is set by hand.
    controlsButton_->setExpanded(state_.clusterExpanded());
    connect(controlsButton_, &QAbstractButton::clicked, this,
            [this] { state_.setClusterExpanded(!state_.clusterExpanded()); });
    connect(&state_, &OrluneState::clusterExpandedChanged, controlsButton_, &ControlsCapsuleButton::setExpanded);
    connect(&state_, &OrluneState::isRecordingChanged, this, [this](bool recording) {
        if (badge_) badge_->setVisible(!recording);
    });
    // The format menu's width follows the format shown, which depends on the mode.
    connect(&state_, &OrluneState::modeChanged, this, &TopStrip::layOut);
    connect(&state_, &OrluneState::formatChanged, this, &TopStrip::layOut);
    connect(&state_, &OrluneState::videoFormatChanged, this, &TopStrip::layOut);
}

void TopStrip::setBadge(QWidget* badge) {
    badge_ = badge;
    if (badge_) {
        // setParent() hides the widget, so its visibility has to be set after it.
        badge_->setParent(this);
        badge_->setVisible(!state_.isRecording());
    }
    layOut();
}

void TopStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void TopStrip::layOut() {
    const QSize menu = formatMenu_->sizeHint();
    formatMenu_->setGeometry(0, (height() - menu.height()) / 2, menu.width(), menu.height());
    const QSize capsule = controlsButton_->size();
    controlsButton_->move(width() - capsule.width(), (height() - capsule.height()) / 2);
    if (badge_) {
        // Centred on the strip, not on the gap between the buttons: a strip of 400 with a badge of
        // 100 puts it at 150.
        const QSize badge = badge_->sizeHint();
        badge_->setGeometry((width() - badge.width()) / 2, (height() - badge.height()) / 2, badge.width(),
                            badge.height());
    }
}
