/*
 * Shows one screenshot filling its panel and turns the mouse on it into actions. A press is
 * resolved in a fixed order: a round button first, then a resize edge, else the possible start of
 * a file drag. The outcome is held in members that the move handler follows and the release
 * handler clears. Moving and resizing act on window(), the enclosing panel, and are left to the
 * window manager when it accepts them. The hover state gates the buttons and the blur alike.
 */
#include "screen_ui/pinned_shot.h"

#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "platform/x11/x11_window_hints.h"
#include "screen_ui/shot_painting.h"
#include "ui/animated_value.h"
#include "ui/controls/file_drag.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <cmath>

namespace {

constexpr qreal kCornerRadius = 10;
constexpr qreal kChromeInset = 8;
constexpr qreal kButton = 28;
constexpr int kMinimumSide = 40;

Timing easeOut(double seconds) { return Timing::bezier(QPointF(0, 0), QPointF(0.58, 1), seconds); }

}  // namespace

PinnedShot::PinnedShot(const Screenshot::Shot& shot, AppPreferences& preferences, QWidget* parent)
    : QWidget(parent),
      shot_(shot),
      preferences_(preferences),
      hoverFade_(new AnimatedValue(0, this)) {
    // Without tracking, moves would arrive only while a button is held, and the resize cursors
    // could not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    connect(hoverFade_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

// Hit testing switches at once while the painting follows the fade: the buttons can be pressed
// from the start of the fade-in and no longer react during the fade-out. The early return keeps a
// repeated call from restarting the animation.
void PinnedShot::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    hoverFade_->animateTo(hovering ? 1 : 0, easeOut(0.16));
}

void PinnedShot::copy() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setImageData(shot_.image);
    // The clipboard takes ownership of the data, so nothing here deletes it.
    clipboard->setMimeData(data);
    copied_ = true;
    update();
    // Not extended by a second copy: the first one's reset ends it.
    QTimer::singleShot(TimeScale::milliseconds(1.4), this, [this] {
        copied_ = false;
        update();
    });
}

QString PinnedShot::copySymbol() const { return copied_ ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"); }
QString PinnedShot::copyTooltip() const { return copied_ ? tr("Copied") : tr("Copy"); }

// Painting and hit testing both use these rectangles, so they stay in step as the panel is
// resized. In a 200 by 150 widget the area runs from 8 to 192 and from 8 to 142, which puts the
// close button at (164, 8) and the copy button at (164, 114).
QRectF PinnedShot::controlRect(Control control) const {
    const QRectF area = QRectF(rect()).adjusted(kChromeInset, kChromeInset, -kChromeInset, -kChromeInset);
    switch (control) {
    case Control::move: return {area.topLeft(), QSizeF(kButton, kButton)};
    case Control::close: return {area.right() - kButton, area.top(), kButton, kButton};
    case Control::pinToggle: return {area.left(), area.bottom() - kButton, kButton, kButton};
    case Control::copy: return {area.right() - kButton, area.bottom() - kButton, kButton, kButton};
    }
    return {};
}

std::optional<PinnedShot::Control> PinnedShot::controlAt(QPointF point) const {
    if (!hovering_) return std::nullopt;
    // The order matters in a panel less than 72 wide or high, where the buttons overlap: the first
    // one listed gets the press.
    for (const Control control : {Control::move, Control::close, Control::pinToggle, Control::copy}) {
        if (controlRect(control).contains(point)) return control;
    }
    return std::nullopt;
}

// A corner gives two edges at once. At a width of 200, x below 6 is the left edge and x from 194
// on the right one.
Qt::Edges PinnedShot::edgesAt(QPointF point) const {
    Qt::Edges edges;
    if (point.x() < kResizeEdge) edges |= Qt::LeftEdge;
    if (point.x() >= width() - kResizeEdge) edges |= Qt::RightEdge;
    if (point.y() < kResizeEdge) edges |= Qt::TopEdge;
    if (point.y() >= height() - kResizeEdge) edges |= Qt::BottomEdge;
    return edges;
}

void PinnedShot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    QPainterPath shape;
    shape.addRoundedRect(area, kCornerRadius, kCornerRadius);
    painter.setClipPath(shape);

    // Fits the whole picture without distorting it: an 800 by 400 image in a 300 by 300 panel is
    // drawn 300 by 150, starting at y = 75.
    const QSizeF fitted = QSizeF(shot_.image.size() / shot_.image.devicePixelRatio()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    // Read at every paint, so a change of the setting shows at the next hover.
    const bool blurs = preferences_.pinnedHoverBlur() && hovering_;
    // Tied to the hover state and not to the fade, so the blur comes and goes at once while the
    // buttons fade over it.
    if (blurs) {
        const QSize pixels = (target.size() * devicePixelRatioF()).toSize();
        // The shot never changes, so the pixel size alone tells whether the cached blur still
        // fits. It is rebuilt after a resize or on a screen with another pixel ratio; the radius
        // grows with the ratio, 14 pixels at a ratio of 2.
        if (blurred_.size() != pixels) {
            blurred_ = ShotPainting::blurred(
                shot_.image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 7 * devicePixelRatioF());
        }
        painter.drawImage(target, blurred_);
        painter.fillRect(area, QColor(0, 0, 0, 56));
    } else {
        painter.drawImage(target, shot_.image);
    }

    const qreal chrome = hoverFade_->value();
    if (chrome <= 0) return;
    painter.setOpacity(chrome);
    const QColor fill(0, 0, 0, 140);
    ShotPainting::circleButton(painter, controlRect(Control::move),
                               QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"), 11, Qt::white, fill);
    ShotPainting::circleButton(painter, controlRect(Control::close), QStringLiteral("xmark"), 12, Qt::white, fill);
    ShotPainting::circleButton(painter, controlRect(Control::pinToggle), QStringLiteral("pin.fill"), 12, Qt::white,
                               fill);
    ShotPainting::circleButton(painter, controlRect(Control::copy), copySymbol(), 12, Qt::white, fill);
}

void PinnedShot::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void PinnedShot::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void PinnedShot::beginMove(QMouseEvent* event) {
    // The pin's own window moves: the panel never becomes the active window,
    // so "the active window" would be some other one.
    QWidget* panel = window();
    QWindow* handle = panel->windowHandle();
    // Once the window manager has taken the move, moveOffset_ stays unset, so mouseMoveEvent does
    // not move the panel as well.
    if (handle && X11WindowHints::windowManagerActive() && handle->startSystemMove()) return;
    // The grip within the panel: a press at (510, 320) on a panel at (500, 300) stores (10, 20),
    // and a pointer at (600, 400) then puts the panel at (590, 380).
    moveOffset_ = event->globalPosition().toPoint() - panel->frameGeometry().topLeft();
}

void PinnedShot::beginResize(Qt::Edges edges, QMouseEvent* event) {
    QWidget* panel = window();
    QWindow* handle = panel->windowHandle();
    if (handle && X11WindowHints::windowManagerActive() && handle->startSystemResize(edges)) return;
    // Each later step is computed from this starting geometry and grab point, not from the step
    // before, so rounding does not add up during a drag.
    resizeEdges_ = edges;
    resizeStart_ = panel->geometry();
    resizeGrab_ = event->globalPosition().toPoint();
}

void PinnedShot::resizeByHand(QPoint global) {
    const QPoint delta = global - resizeGrab_;
    // An image without pixels would make the division below fail, so the widget's own size gives
    // the proportions then.
    const QSizeF image = QSizeF(shot_.image.size()).isEmpty() ? QSizeF(width(), height()) : QSizeF(shot_.image.size());
    const qreal aspect = image.width() / image.height();
    qreal w = resizeStart_.width();
    qreal h = resizeStart_.height();
    if (resizeEdges_ & Qt::RightEdge) w += delta.x();
    if (resizeEdges_ & Qt::LeftEdge) w -= delta.x();
    if (resizeEdges_ & Qt::BottomEdge) h += delta.y();
    if (resizeEdges_ & Qt::TopEdge) h -= delta.y();
    // The proportions hold: the edge moved furthest decides.
    const bool horizontal = resizeEdges_ & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = resizeEdges_ & (Qt::TopEdge | Qt::BottomEdge);
    // The height change is multiplied by the aspect so that both are compared as widths. From 400
    // by 200, dragging the lower right corner by (30, 20) compares 30 with 40: the height decides,
    // and the result is 440 by 220.
    if (horizontal && (!vertical || std::abs(w - resizeStart_.width()) >= std::abs(h - resizeStart_.height()) * aspect)) {
        h = w / aspect;
    } else {
        w = h * aspect;
    }
    // A step that would be too small is skipped whole, leaving the panel at the last size that was
    // applied.
    if (w < kMinimumSide || h < kMinimumSide) return;
    QRect frame(resizeStart_.topLeft(), QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))));
    // The frame was built from the old top left corner, so dragging the left or top edge has to
    // pin the opposite side. Growing from 400 to 440 with right() at 499 moves the left side from
    // 100 to 60.
    if (resizeEdges_ & Qt::LeftEdge) frame.moveRight(resizeStart_.right());
    if (resizeEdges_ & Qt::TopEdge) frame.moveBottom(resizeStart_.bottom());
    window()->setGeometry(frame);
}

void PinnedShot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = event->position();
    pressed_ = controlAt(at);
    if (pressed_ == Control::move) {
        beginMove(event);
        return;
    }
    if (!pressed_) {
        const Qt::Edges edges = edgesAt(at);
        if (edges) {
            beginResize(edges, event);
            return;
        }
        // Only arms a drag; mouseMoveEvent starts it once the pointer has gone far enough.
        pressAt_ = at.toPoint();
    }
}

void PinnedShot::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    // A move or resize by hand comes first and returns, so it can neither change the cursor nor
    // start a file drag.
    if (moveOffset_) {
        window()->move(global - *moveOffset_);
        return;
    }
    if (resizeEdges_) {
        resizeByHand(global);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        const Qt::Edges edges = edgesAt(event->position());
        // The two diagonals need different cursors: falling runs from top left to bottom right,
        // rising from bottom left to top right. Both are tested before the single edges, which a
        // corner would match as well.
        const bool falling = ((edges & Qt::LeftEdge) && (edges & Qt::TopEdge)) ||
                             ((edges & Qt::RightEdge) && (edges & Qt::BottomEdge));
        const bool rising = ((edges & Qt::RightEdge) && (edges & Qt::TopEdge)) ||
                            ((edges & Qt::LeftEdge) && (edges & Qt::BottomEdge));
        if (falling) {
            setCursor(Qt::SizeFDiagCursor);
        } else if (rising) {
            setCursor(Qt::SizeBDiagCursor);
        } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
            setCursor(Qt::SizeHorCursor);
        } else if (edges) {
            setCursor(Qt::SizeVerCursor);
        } else {
            unsetCursor();
        }
        return;
    }
    // With a drag distance of 10, a shift of (4, 5) still waits and (5, 5) starts the drag.
    if (!pressAt_ || (event->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    // Cleared before the drag starts, so one press starts at most one drag even if more moves
    // arrive.
    pressAt_.reset();
    FileDrag::start(this, shot_.url, QPixmap::fromImage(shot_.image).scaledToWidth(120, Qt::SmoothTransformation));
}

void PinnedShot::mouseReleaseEvent(QMouseEvent* event) {
    // Kept aside because the state is cleared before any return: whichever button is released, no
    // move, resize or drag stays armed.
    const std::optional<Control> pressed = pressed_;
    moveOffset_.reset();
    resizeEdges_ = {};
    pressAt_.reset();
    pressed_.reset();
    if (event->button() != Qt::LeftButton || !pressed || pressed == Control::move) return;
    // Letting go somewhere else cancels the press. So does losing the hover, since controlAt then
    // finds nothing.
    if (controlAt(event->position()) != pressed) return;
    switch (*pressed) {
    case Control::close:
        Q_EMIT closeRequested();
        break;
    case Control::pinToggle:
        Q_EMIT pinToggleRequested();
        break;
    case Control::copy: copy(); break;
    case Control::move: break;
    }
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so that press
// arms neither a button nor a drag.
void PinnedShot::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !controlAt(event->position())) Q_EMIT openRequested();
}

bool PinnedShot::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        // No control is folded into the move case, which asks again to tell the two apart; the
        // empty text then hides a tooltip still showing.
        switch (controlAt(help->pos()).value_or(Control::move)) {
        case Control::move: text = controlAt(help->pos()) ? tr("Hold and drag to move") : QString(); break;
        case Control::close: text = tr("Close"); break;
        case Control::pinToggle: text = tr("Pin over everything"); break;
        case Control::copy: text = copyTooltip(); break;
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}
