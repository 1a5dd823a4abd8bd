#include "ui/sheets/popover.h"

#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

Qt::WindowFlags flagsFor(Popover::Dismissal dismissal) {
    const Qt::WindowFlags common = Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    return dismissal == Popover::Dismissal::clickOutside ? Qt::Popup | common
                                                         : Qt::ToolTip | Qt::WindowTransparentForInput | common;
}

}  // namespace

Popover::Popover(QWidget* anchor, Side side, int width, WindowSession session, Dismissal dismissal)
    : QWidget(anchor, flagsFor(dismissal)), anchor_(anchor), side_(side), session_(session),
      layout_(new QVBoxLayout(this)), arrowX_(width / 2.0) {
    setAttribute(Qt::WA_TranslucentBackground);
    // A click outside closes the popover and ends there: the control that
    // opened it would otherwise see the same click and open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    if (dismissal == Dismissal::byOwner) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setFixedWidth(width);
    const int arrow = static_cast<int>(kArrowHeight);
    layout_->setContentsMargins(0, side == Side::below ? arrow : 0, 0, side == Side::above ? arrow : 0);
    layout_->setSpacing(0);
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    if (anchor) anchor->installEventFilter(this);
}

void Popover::setContent(QWidget* content) {
    if (content_) {
        // Out of the layout and the children at once; deleted once whatever
        // it is doing now (a click in it, perhaps) is over.
        layout_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) layout_->addWidget(content_);
}

void Popover::open() {
    if (!anchor_) return;
    ensurePolished();
    // The content decides the height for the fixed width.
    const int height = layout_->hasHeightForWidth() ? layout_->totalHeightForWidth(width())
                                                    : layout_->totalSizeHint().height();
    resize(width(), height);
    reposition();
    show();
    raise();
}

Popover::Placement Popover::place(const QRect& anchor, QSize size, Side side, const QRect& available) {
    const int centreX = anchor.left() + anchor.width() / 2;
    int x = centreX - size.width() / 2;
    int y = side == Side::below ? anchor.bottom() + 1 : anchor.top() - size.height();
    if (!available.isEmpty()) {
        x = std::clamp(x, available.left() + kScreenMargin,
                       std::max(available.left() + kScreenMargin, available.right() + 1 - kScreenMargin - size.width()));
        y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    }
    // The arrow keeps clear of the rounded corners.
    const double inset = kCornerRadius + kArrowWidth / 2;
    const double arrowX = std::clamp(static_cast<double>(centreX - x), inset, std::max(inset, size.width() - inset));
    return {QRect(QPoint(x, y), size), arrowX};
}

void Popover::reposition() {
    if (!anchor_) return;
    const QRect anchorRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    // A Wayland client never learns where its windows are on the screen: there
    // a popup is placed against its parent window only (Qt passes the place
    // relative to the parent on), and the compositor keeps it on the screen.
    const QScreen* screen = anchor_->screen();
    const QRect available = screen && !session_.isWayland() ? screen->availableGeometry() : QRect();
    const Placement placement = place(anchorRect, size(), side_, available);
    arrowX_ = placement.arrowX;
    move(placement.frame.topLeft());
    setMask(QRegion(bubble().toFillPolygon().toPolygon()));
    update();
}

QPainterPath Popover::bubble() const {
    const QRectF whole(rect());
    const QRectF body = side_ == Side::below ? whole.adjusted(0, kArrowHeight, 0, 0)
                                             : whole.adjusted(0, 0, 0, -kArrowHeight);
    QPainterPath path = GlassPainter::roundedPath(body, kCornerRadius);
    QPainterPath arrow;
    const double half = kArrowWidth / 2;
    if (side_ == Side::below) {
        arrow.moveTo(arrowX_ - half, body.top() + 1);
        arrow.lineTo(arrowX_, whole.top());
        arrow.lineTo(arrowX_ + half, body.top() + 1);
    } else {
        arrow.moveTo(arrowX_ - half, body.bottom() - 1);
        arrow.lineTo(arrowX_, whole.bottom());
        arrow.lineTo(arrowX_ + half, body.bottom() - 1);
    }
    arrow.closeSubpath();
    return path.united(arrow);
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    const QPainterPath shape = bubble();
    // The window behind a popover cannot be blurred here: the sheet colour
    // under the material keeps the text readable on any picture.
    QColor base = Palette::sheet().resolved(scheme);
    base.setAlphaF(0.92f);
    painter.fillPath(shape, base);
    painter.fillPath(shape, GlassPainter::materialColor(scheme));
    painter.setPen(QPen(Palette::hairline().resolved(scheme), 1));
    painter.drawPath(shape);
}

void Popover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) reposition();
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == anchor_ && isVisible()) {
        switch (event->type()) {
        case QEvent::Hide:
        case QEvent::HideToParent:
            close();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            reposition();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
