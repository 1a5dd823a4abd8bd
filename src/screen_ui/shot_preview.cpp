/*
 * Runs one screenshot card from its entrance to its removal. Animated values hold its state
 * between frames: presence_ fades it in and out, move_ carries it between stack places,
 * leaveProgress_ slides it off, and two more fade the hover and confirmation layers. Their changes
 * lead to applyPosition() or a repaint, and drawnScale() ties painting to hit testing. User
 * actions go out as signals. Leaving, by timeout or the dismiss control, ends in dismissRequested,
 * while takeAway() is what deletes the card.
 */
#include "screen_ui/shot_preview.h"

#include "core/time_scale.h"
#include "platform/system/observable_field.h"
#include "screen_ui/shot_painting.h"
#include "screen_ui/shot_panel_geometry.h"
#include "ui/animated_value.h"
#include "ui/controls/file_drag.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace {

constexpr double kHeightRatio = 0.62;
constexpr qreal kCornerRadius = 14;
constexpr qreal kCornerInset = 6;
constexpr qreal kCornerButton = 28;
constexpr QSizeF kActionSize(78, 26);
constexpr qreal kActionSpacing = 8;
constexpr qreal kLeavingScale = 0.86;
constexpr qreal kEnteringScale = 0.94;

Timing easeOut(double seconds) { return Timing::bezier(QPointF(0, 0), QPointF(0.58, 1), seconds); }
Timing easeIn(double seconds) { return Timing::bezier(QPointF(0.42, 0), QPointF(1, 1), seconds); }

}  // namespace

ShotPreview::ShotPreview(const Screenshot::Shot& shot, PreviewCorner corner, double seconds, int width,
                         QWidget* parent)
    : QWidget(parent),
      shot_(shot),
      corner_(corner),
      seconds_(seconds),
      width_(width),
      hoverFade_(new AnimatedValue(0, this)),
      confirmFade_(new AnimatedValue(0, this)),
      leaveProgress_(new AnimatedValue(0, this)),
      presence_(new AnimatedValue(0, this)),
      move_(new AnimatedValue(1, this)) {
    setFixedSize(width_, static_cast<int>(std::lround(width_ * kHeightRatio)));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    countdown_.setSingleShot(true);
    countdown_.setTimerType(Qt::PreciseTimer);  // a coarse timer may end a few percent early
    connect(&countdown_, &QTimer::timeout, this, &ShotPreview::leave);
    // These three affect only what is painted. The two connected below also shift the widget, so
    // they go through applyPosition().
    for (AnimatedValue* value : {hoverFade_, confirmFade_, presence_}) {
        connect(value, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    }
    connect(leaveProgress_, &AnimatedValue::changed, this, &ShotPreview::applyPosition);
    connect(move_, &AnimatedValue::changed, this, &ShotPreview::applyPosition);
    // presence_ also runs for the entrance, so the flag decides whether its end means deletion.
    connect(presence_, &AnimatedValue::finished, this, [this] {
        if (!takenAway_) return;
        hide();
        deleteLater();
    });
    presence_->animateTo(1, easeOut(0.22));
    startCountdown();
}

void ShotPreview::startCountdown() {
    countdown_.stop();
    // Without a positive time the card stays. The other checks stop a pointer leaving a departing
    // card from arming the timer again.
    if (seconds_ <= 0 || leaving_ || takenAway_) return;
    countdown_.start(TimeScale::milliseconds(seconds_));
}

// Plays the slide once and then asks to be dismissed; the card is not deleted here. The request
// comes at 0.24 s, just after the 0.22 s animation. Passing `this` as the timer's context drops
// the call if the card is destroyed first.
void ShotPreview::leave() {
    countdown_.stop();
    if (leaving_) return;
    leaving_ = true;
    leaveProgress_->animateTo(1, easeIn(0.22));
    QTimer::singleShot(TimeScale::milliseconds(0.24), this, [this] { Q_EMIT dismissRequested(); });
}

void ShotPreview::setHovering(bool hovering) {
    // An unchanged state ends here, so a repeated enter or leave neither restarts the fade nor
    // resets the countdown.
    if (!setField(this, hovering_, hovering, &ShotPreview::hoveringChanged)) return;
    hoverFade_->animateTo(hovering ? 1 : 0, easeOut(0.15));
    if (hovering) {
        countdown_.stop();  // the time already waited is lost
    } else {
        startCountdown();
    }
}

// Emits the request first, then shows the confirmation for 1.1 s. While either flag is set,
// controlAvailable() refuses both Copy and Save, so a second press cannot overlap the first. The
// timer clears only the flag of its own action, and the layer fades once both are clear.
void ShotPreview::confirm(bool saved) {
    if (saved) {
        Q_EMIT saveRequested();
        saved_ = true;
    } else {
        Q_EMIT copyRequested();
        copied_ = true;
    }
    confirmFade_->animateTo(1, easeOut(0.16));
    update();
    QTimer::singleShot(TimeScale::milliseconds(1.1), this, [this, saved] {
        (saved ? saved_ : copied_) = false;
        if (!copied_ && !saved_) confirmFade_->animateTo(0, easeOut(0.2));
        update();
    });
}

// Retargets the card without a jump, even in mid-move. If it is halfway from 0 to 100 when a new
// home of 200 arrives, the start becomes 50 and it glides from there. The start values must be
// worked out before the targets are overwritten and the progress is reset.
void ShotPreview::place(QPointF home, qreal scale, bool animated) {
    const qreal progress = move_->value();
    homeFrom_ = homeFrom_ + (homeTo_ - homeFrom_) * progress;
    scaleFrom_ = scaleFrom_ + (scaleTo_ - scaleFrom_) * progress;
    homeTo_ = home;
    scaleTo_ = scale;
    if (!animated) {
        homeFrom_ = home;
        scaleFrom_ = scale;
    }
    // Safe only in this order: the start values already hold the current place, so progress 0
    // draws the card where it was. Without animation start and target are equal, and the progress
    // makes no difference.
    move_->setImmediately(0);
    if (animated) {
        move_->animateTo(1, easeOut(0.22));
    } else {
        move_->setImmediately(1);
    }
    applyPosition();
}

// Fades the card out, after which the handler set up in the constructor hides and deletes it.
// Mouse events pass through from now on, so the fading card does not block what lies beneath.
void ShotPreview::takeAway() {
    if (takenAway_) return;
    takenAway_ = true;
    countdown_.stop();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    presence_->animateTo(0, easeOut(0.22));
}

void ShotPreview::applyPosition() {
    const qreal progress = move_->value();
    const QPointF home = homeFrom_ + (homeTo_ - homeFrom_) * progress;
    // The slide is added to the stack position, so a card can leave while it is still being moved.
    // Halfway out at a left corner it is -20; at the centre it stays 0.
    const qreal slide = ShotPanelGeometry::leavingSlide(corner_) * leaveProgress_->value();
    move((home + QPointF(slide, 0)).toPoint());
    // Needed even when the rounded position is unchanged, because the scale and opacity depend on
    // the same progress.
    update();
}

// The widget keeps its full size and only its drawing shrinks. The three factors multiply: a stack
// scale of 0.96, fully entered and halfway through leaving, gives 0.96 × 1 × 0.93, about 0.893.
qreal ShotPreview::drawnScale() const {
    const qreal stack = scaleFrom_ + (scaleTo_ - scaleFrom_) * move_->value();
    const qreal entering = kEnteringScale + (1 - kEnteringScale) * presence_->value();
    const qreal leaving = 1 - (1 - kLeavingScale) * leaveProgress_->value();
    return stack * entering * leaving;
}

// Rectangles are in unscaled card coordinates, shared by painting and hit testing. Copy and Save
// straddle the centre: in a card 100 high, Copy spans 20 to 46 and Save 54 to 80.
QRectF ShotPreview::controlRect(Control control) const {
    const QRectF card = rect();
    switch (control) {
    case Control::pin: return {kCornerInset, kCornerInset, kCornerButton, kCornerButton};
    case Control::dismiss:
        return {card.width() - kCornerInset - kCornerButton, kCornerInset, kCornerButton, kCornerButton};
    case Control::copy:
    case Control::save: {
        const qreal top = card.center().y() - kActionSize.height() - kActionSpacing / 2;
        const qreal y = control == Control::copy ? top : top + kActionSize.height() + kActionSpacing;
        return {card.center().x() - kActionSize.width() / 2, y, kActionSize.width(), kActionSize.height()};
    }
    }
    return {};
}

// Controls respond only while they are shown to a hovering pointer. A running confirmation blocks
// Copy and Save, but Pin and Dismiss remain usable.
bool ShotPreview::controlAvailable(Control control) const {
    if (leaving_ || takenAway_ || !hovering_) return false;
    if (control == Control::copy || control == Control::save) return !copied_ && !saved_;
    return true;
}

std::optional<ShotPreview::Control> ShotPreview::controlAt(QPointF point) const {
    // The controls are drawn scaled about the centre: map the point back.
    const QPointF centre = QRectF(rect()).center();
    const qreal scale = drawnScale();
    // Undoes the painter's scaling: at scale 0.5, a point 10 right of the centre maps to 20. The
    // check avoids dividing by zero.
    const QPointF local = scale > 0 ? centre + (point - centre) / scale : point;
    for (const Control control : {Control::pin, Control::dismiss, Control::copy, Control::save}) {
        if (controlAvailable(control) && controlRect(control).contains(local)) return control;
    }
    return std::nullopt;
}

void ShotPreview::press(Control control) {
    switch (control) {
    case Control::copy: confirm(false); break;
    case Control::save: confirm(true); break;
    case Control::pin:
        Q_EMIT pinRequested();
        break;
    case Control::dismiss: leave(); break;
    }
}

// Builds the cropped picture and both blurs on the first paint, then reuses them, since blurring
// on every animation frame would be costly. The pixel size is the cache key, so moving to a screen
// of another density rebuilds them.
void ShotPreview::ensurePictures() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (picture_.size() == pixels) return;
    picture_ = ShotPainting::filled(shot_.image, pixels);
    picture_.setDevicePixelRatio(ratio);
    // blurred() counts in device pixels, so the radius grows with the ratio to look the same on
    // every screen. Its result is a new image and needs the ratio set again.
    hoverBlur_ = ShotPainting::blurred(picture_, 10 * ratio);
    hoverBlur_.setDevicePixelRatio(ratio);
    confirmBlur_ = ShotPainting::blurred(picture_, 18 * ratio);
    confirmBlur_.setDevicePixelRatio(ratio);
}

void ShotPreview::paintEvent(QPaintEvent*) {
    ensurePictures();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = rect();
    const qreal scale = drawnScale();
    // Scales about the card's centre; controlAt() applies the inverse, so the two must change
    // together.
    painter.translate(card.center());
    painter.scale(scale, scale);
    painter.translate(-card.center());
    painter.setOpacity(presence_->value() * (1 - leaveProgress_->value()));

    QPainterPath shape;
    shape.addRoundedRect(card, kCornerRadius, kCornerRadius);
    // The clip rounds the blurs and colour washes as well as the picture.
    painter.setClipPath(shape);
    painter.drawImage(card, picture_);

    // Kept so that each layer multiplies its own fade with the card's overall one instead of with
    // the previous layer's.
    const qreal baseOpacity = painter.opacity();
    const qreal confirmation = confirmFade_->value();
    // During a confirmation the hover layer gives way as the other comes in: at a confirmation of
    // 0.25, a full hover drops to 0.75.
    const qreal hover = (copied_ || saved_) ? hoverFade_->value() * (1 - confirmation) : hoverFade_->value();
    if (hover > 0) {
        painter.setOpacity(baseOpacity * hover);
        painter.drawImage(card, hoverBlur_);
        painter.fillRect(card, QColor(0, 0, 0, 77));
        const QFont font = ShotPainting::font(12.5, QFont::DemiBold);
        ShotPainting::capsuleButton(painter, controlRect(Control::copy), tr("Copy"), font, Qt::black,
                                    QColor(255, 255, 255, 240));
        ShotPainting::capsuleButton(painter, controlRect(Control::save), tr("Save"), font, Qt::black,
                                    QColor(255, 255, 255, 240));
    }
    if (confirmation > 0) {
        painter.setOpacity(baseOpacity * confirmation);
        painter.drawImage(card, confirmBlur_);
        QColor wash = Palette::sheet().in(this);
        wash.setAlphaF(0.45f);
        painter.fillRect(card, wash);
        const QString text = saved_ ? tr("Saved") : tr("Copied");
        const QFont font = ShotPainting::font(13, QFont::DemiBold);
        const QFontMetricsF metrics(font);
        const qreal glyph = SymbolIcons::glyphBox(13);
        const qreal width = glyph + 5 + metrics.horizontalAdvance(text);
        const QPointF origin(card.center().x() - width / 2, card.center().y() - glyph / 2);
        const QColor chrome = Palette::chrome().in(this);
        // A soft dark halo behind the label, so it reads on any picture.
        painter.save();
        painter.setPen(Qt::NoPen);
        QRadialGradient halo(card.center(), width * 0.75);
        halo.setColorAt(0, QColor(0, 0, 0, 60));
        halo.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setBrush(halo);
        painter.drawEllipse(card.center(), width * 0.75, glyph * 1.6);
        painter.restore();
        painter.drawPixmap(QRectF(origin, QSizeF(glyph, glyph)),
                           SymbolIcons::tinted(QStringLiteral("checkmark.circle.fill"), QSize(glyph, glyph), chrome,
                                               devicePixelRatioF()),
                           QRectF());
        painter.setFont(font);
        painter.setPen(chrome);
        painter.drawText(QRectF(origin.x() + glyph + 5, card.top(), width, card.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    // Uses the plain hover fade, so Pin and Dismiss stay visible over a confirmation, in line with
    // controlAvailable().
    const qreal corners = hoverFade_->value();
    if (corners > 0) {
        painter.setOpacity(baseOpacity * corners);
        const QColor fill(0, 0, 0, 140);
        ShotPainting::circleButton(painter, controlRect(Control::pin), QStringLiteral("pin.fill"), 12, Qt::white, fill);
        ShotPainting::circleButton(painter, controlRect(Control::dismiss), QStringLiteral("xmark"), 12, Qt::white,
                                   fill);
    }
}

// Draws the card into a transparent image at screen density. Leaving out the window background
// flag keeps the area outside the rounded corners clear.
QImage ShotPreview::render() {
    QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    QWidget::render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void ShotPreview::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void ShotPreview::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

// Records where the press began and on which control, if any. A press on a control can become a
// click, and a press elsewhere can become a file drag.
void ShotPreview::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressAt_ = event->position();
    pressed_ = controlAt(event->position());
}

void ShotPreview::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_ || pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before the drag starts, so further moves of the same press cannot start another.
    pressAt_.reset();
    FileDrag::start(this, shot_.url, QPixmap::fromImage(picture_).scaledToWidth(120, Qt::SmoothTransformation));
}

void ShotPreview::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<Control> pressed = pressed_;
    pressAt_.reset();
    pressed_.reset();
    if (event->button() != Qt::LeftButton || !pressed) return;
    // The control is looked up again at release, so sliding off it cancels the click, and so does
    // the control becoming unavailable in the meantime.
    if (controlAt(event->position()) == pressed) press(*pressed);
}

bool ShotPreview::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<Control> control = controlAt(help->pos());
        if (control == Control::pin) {
            QToolTip::showText(help->globalPos(), tr("Pin above all windows"), this);
        } else if (control == Control::dismiss) {
            QToolTip::showText(help->globalPos(), tr("Dismiss"), this);
        } else {
            // Copy and Save carry their own titles, so they and the bare picture show no tip, and
            // any tip still open is closed.
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}
