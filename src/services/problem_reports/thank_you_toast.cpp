/*
 * Shows a small card of thanks whose ring fills over a set time. While the widget is visible a
 * timer calls advance(), which raises progress_ and repaints the ring; a full ring and the close
 * button both end in finish(), which emits dismissed(). Nothing here hides or deletes the card at
 * that point, so that is left to whoever receives the signal. Once set, dismissed_ keeps the timer
 * from starting again.
 */
#include "services/problem_reports/thank_you_toast.h"

#include "core/time_scale.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/soft_shadow.h"
#include "ui/painting/symbol_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kRingSide = 30;
constexpr double kRingLine = 2.5;
constexpr int kCheckSide = 11;
constexpr int kCloseSide = 22;
constexpr int kCloseGlyph = 10;
constexpr double kCorner = 14;
// Room around the card for its shadow: 16 of blur, 6 down.
constexpr int kShadowRoom = 16;
constexpr int kShadowDrop = 6;
constexpr int kWidestLine = 340;

// The ring: its track, the arc of the progress from the top clockwise, and
// the check mark in the middle.
class ProgressRing final : public QWidget {
public:
    // Holds no progress of its own but reads the toast's at each paint, so update() is enough to
    // move the arc.
    explicit ProgressRing(const ThankYouToast& toast, QWidget* parent) : QWidget(parent), toast_(toast) {
        setFixedSize(kRingSide, kRingSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path, so half the line is taken off each side: the circle is
        // 27.5 across and its outer edge touches the 30 of the widget.
        const QRectF circle = QRectF(rect()).adjusted(kRingLine / 2, kRingLine / 2, -kRingLine / 2, -kRingLine / 2);
        painter.setPen(QPen(Palette::hairline().in(this), kRingLine, Qt::SolidLine, Qt::FlatCap));
        painter.drawEllipse(circle);
        const QColor accent = Palette::accent();
        painter.setPen(QPen(accent, kRingLine, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise when positive. A quarter done
        // gives −360 × 16 × 0.25 = −1440, which is 90° clockwise from the start at the top.
        const int span = static_cast<int>(-360.0 * 16.0 * std::clamp(toast_.progress(), 0.0, 1.0));
        if (span != 0) painter.drawArc(circle, 90 * 16, span);
        const QPixmap check =
            SymbolIcons::tinted(QStringLiteral("checkmark"), QSize(kCheckSide, kCheckSide), accent, devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - kCheckSide) / 2.0, (height() - kCheckSide) / 2.0), check);
    }

private:
    const ThankYouToast& toast_;
};

QRectF cardRect(const QWidget* widget) {
    // Leaves 16 at the sides, 10 above and 22 below: the shadow falls 6 lower, so it needs less
    // room at the top and more at the bottom.
    return QRectF(widget->rect()).adjusted(kShadowRoom, kShadowRoom - kShadowDrop, -kShadowRoom,
                                           -kShadowRoom - kShadowDrop);
}

}  // namespace

// A duration of zero or less becomes one tick, which spares advance() a division by zero and fills
// the ring at its first step. The ring receives *this before construction is over, which works
// because it only stores the reference.
ThankYouToast::ThankYouToast(double seconds, QWidget* parent)
    : QWidget(parent),
      seconds_(seconds > 0 ? seconds : kTick),
      ticker_(new QTimer(this)),
      ring_(new ProgressRing(*this, this)),
      text_(new QLabel(tr("Thank you for helping make Orlune great!"), this)),
      close_(new QToolButton(this)) {
    setObjectName(QStringLiteral("thankYouToast"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    // Repeats the insets of cardRect() and adds 15 at the sides and 12 above and below, so the two
    // must change together.
    row->setContentsMargins(kShadowRoom + 15, kShadowRoom - kShadowDrop + 12, kShadowRoom + 15,
                            kShadowRoom + kShadowDrop + 12);
    row->addWidget(ring_, 0, Qt::AlignVCenter);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    close_->setObjectName(QStringLiteral("dismissToast"));
    close_->setToolTip(tr("Dismiss"));
    close_->setAccessibleName(tr("Dismiss"));
    close_->setAutoRaise(true);
    close_->setFixedSize(kCloseSide, kCloseSide);
    close_->setCursor(Qt::PointingHandCursor);
    row->addWidget(close_, 0, Qt::AlignVCenter);
    connect(close_, &QToolButton::clicked, this, &ThankYouToast::dismiss);

    // Only the interval goes through TimeScale; advance() counts in plain kTick, so the number of
    // steps is the same at any scale.
    ticker_->setInterval(TimeScale::milliseconds(kTick));
    ticker_->setTimerType(Qt::PreciseTimer);
    connect(ticker_, &QTimer::timeout, this, &ThankYouToast::advance);
    applyLook();
}

bool ThankYouToast::isTicking() const { return ticker_->isActive(); }

QString ThankYouToast::text() const { return text_->text(); }

void ThankYouToast::advance() {
    if (dismissed_) return;
    progress_ = std::min(1.0, progress_ + kTick / seconds_);
    ring_->update();
    // A sum of steps lands a hair below 1 at the last one; within a millionth it is full.
    if (progress_ < 1.0 - 1e-9) return;
    progress_ = 1.0;
    finish();
}

void ThankYouToast::dismiss() {
    // A click after the end does nothing, so dismissed() is emitted only once.
    if (!dismissed_) finish();
}

void ThankYouToast::finish() {
    // Set, and the timer stopped, before the signal, so a slot that calls dismiss() or shows the
    // card again starts nothing anew.
    dismissed_ = true;
    ticker_->stop();
    Q_EMIT dismissed();
}

void ThankYouToast::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Goes on from the progress reached before hiding rather than from the beginning.
    if (!dismissed_) ticker_->start();
}

void ThankYouToast::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Time spent hidden does not count towards the duration.
    ticker_->stop();
}

void ThankYouToast::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyLook();
}

void ThankYouToast::applyLook() {
    text_->setFont(sizedFont(this, 12.5, QFont::Medium));
    setInk(text_, Palette::chrome().in(this));
    // One line where it fits; a longer text wraps rather than being cut.
    text_->setMinimumWidth(std::min(text_->fontMetrics().horizontalAdvance(text_->text()) + 1, kWidestLine));
    close_->setIcon(QIcon(SymbolIcons::tinted(QStringLiteral("xmark"), QSize(kCloseGlyph, kCloseGlyph),
                                              Palette::dim().in(this), devicePixelRatioF())));
    close_->setIconSize(QSize(kCloseGlyph, kCloseGlyph));
}

void ThankYouToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(cardRect(this), kCorner, kCorner);
    SoftShadow(card, QColor(0, 0, 0, 89), kShadowRoom, QPointF(0, kShadowDrop)).paint(painter);
    QColor fill = Palette::sheet().in(this);
    fill.setAlphaF(0.94f);
    painter.fillPath(card, fill);
    // Half the 0.8 pen, which keeps the stroke within the card; the radius shrinks by the same
    // amount, from 14 to 13.6, so both curves share a centre.
    const double inset = 0.4;
    painter.setPen(QPen(Palette::hairline().in(this), 0.8));
    painter.drawRoundedRect(cardRect(this).adjusted(inset, inset, -inset, -inset), kCorner - inset, kCorner - inset);
}
