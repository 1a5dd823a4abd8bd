/*
 * Paints a dark rounded card with wrapped white text that removes itself. Construction starts a
 * single-shot countdown, the pointer entering stops it, and the pointer leaving starts it again
 * with the full time. The timeout and a left click both lead to dismiss(), which takes effect
 * once: it hides the card, emits the signal and queues deletion.
 */
#include "screen_ui/shot_notice_card.h"

#include "core/time_scale.h"
#include "screen_ui/shot_painting.h"
#include "screen_ui/shot_preview.h"
#include "ui/painting/ink.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr qreal kCornerRadius = 14;

QLabel* whiteText(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    // Plain text keeps angle brackets or ampersands in a message from being read as markup.
    label->setTextFormat(Qt::PlainText);
    setInk(label, Qt::white);
    // The labels cover much of the card, so clicks must pass through them to reach the card's own
    // release handler.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

ShotNoticeCard::ShotNoticeCard(const QString& summary, const QString& body, double seconds, QWidget* parent)
    : QWidget(parent), seconds_(seconds) {
    // The same footprint as a preview card, so it sits where the card would.
    setFixedSize(ShotPreview::kWidth, static_cast<int>(std::lround(ShotPreview::kWidth * 0.62)));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(6);
    summary_ = whiteText(summary, ShotPainting::font(13, QFont::DemiBold), this);
    summary_->setObjectName(QStringLiteral("noticeSummary"));
    column->addWidget(summary_);
    body_ = whiteText(body, ShotPainting::font(11), this);
    body_->setObjectName(QStringLiteral("noticeBody"));
    body_->setVisible(!body.isEmpty());
    column->addWidget(body_);
    column->addStretch(1);
    countdown_.setSingleShot(true);
    connect(&countdown_, &QTimer::timeout, this, &ShotNoticeCard::dismiss);
    startCountdown();
}

QString ShotNoticeCard::summary() const { return summary_->text(); }

QString ShotNoticeCard::body() const { return body_->text(); }

void ShotNoticeCard::startCountdown() {
    // A time of zero or less starts no timer, so such a card stays until clicked. The dismissed
    // check keeps a late leave event from starting the timer again.
    if (seconds_ > 0 && !dismissed_) countdown_.start(TimeScale::milliseconds(seconds_));
}

void ShotNoticeCard::dismiss() {
    countdown_.stop();
    if (dismissed_) return;
    dismissed_ = true;
    hide();
    Q_EMIT dismissed();
    // Deletion has to wait for the event loop, because mouseReleaseEvent() still uses the card
    // after dismiss() returns.
    deleteLater();
}

void ShotNoticeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(28, 28, 30));  // opaque: it may lie over the shot's own card
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

void ShotNoticeCard::enterEvent(QEnterEvent* event) {
    countdown_.stop();
    QWidget::enterEvent(event);
}

void ShotNoticeCard::leaveEvent(QEvent* event) {
    startCountdown();
    QWidget::leaveEvent(event);
}

void ShotNoticeCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) dismiss();
    QWidget::mouseReleaseEvent(event);
}
