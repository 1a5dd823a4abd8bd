/*
 * Builds a small capsule for one finding and fades it in and out. The constructor lays out icon,
 * text and buttons, then shortens the text to the room the buttons leave. Presses only leave as
 * signals carrying the finding or its link, so the copying and opening happen elsewhere. One
 * animated value between 0 and 1 drives both opacity and height through applyPresence, which
 * setBase also calls so that a chip can be repositioned in the middle of a fade.
 */
#include "screen_ui/insight_chip.h"

#include "screen_ui/shot_painting.h"
#include "ui/animated_value.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxWidth = 300;

}  // namespace

InsightChip::InsightChip(const ShotFinding& finding, QWidget* parent) : QWidget(parent), finding_(finding) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(kMaxWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(7);

    const bool isDate = finding_.kind == ShotFinding::Kind::date;
    auto* icon = new QLabel(this);
    const int box = SymbolIcons::glyphBox(10);
    icon->setPixmap(SymbolIcons::tinted(isDate ? QStringLiteral("calendar") : QStringLiteral("link"), QSize(box, box),
                                        Qt::white, devicePixelRatioF()));
    row->addWidget(icon);

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("findingText"));
    text_->setFont(ShotPainting::font(11, QFont::Medium));
    setInk(text_, Qt::white);
    if (!isDate) text_->setToolTip(finding_.url.toString());
    row->addWidget(text_);
    row->addSpacing(4);
    row->addStretch(1);

    if (isDate) {
        addButton(tr("Add"), [this] { Q_EMIT addRequested(finding_); });
    } else {
        addButton(tr("Copy"), [this] { Q_EMIT copyRequested(finding_.url); });
        // The link is checked again at the press, so the signal depends on the check itself and
        // not on the button's enabled state.
        CapsuleButton* open = addButton(tr("Open"), [this] {
            if (opens(finding_.url)) Q_EMIT openRequested(finding_.url);
        });
        open->setEnabled(opens(finding_.url));
        open->setToolTip(finding_.url.toString());
    }
    // The buttons keep their whole width; the text takes what is left, a
    // long host giving way at its start, where it matters least.
    const QString full = isDate ? QLocale().toString(finding_.date, QLocale::ShortFormat) : linkText(finding_.url);
    // Measured while the label is still empty, so the difference is what margins, spacing, icon
    // and buttons take. If that is 180, the text gets 300 - 180 = 120 pixels; the max keeps wide
    // translated buttons from making it negative.
    const int others = sizeHint().width() - text_->sizeHint().width();
    text_->setText(text_->fontMetrics().elidedText(full, Qt::ElideLeft, std::max(0, kMaxWidth - others)));
    presence_ = new AnimatedValue(0, this);
    // Must be installed before the first applyPresence below, which casts graphicsEffect() without
    // checking it. The widget owns the effect.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    connect(presence_, &AnimatedValue::changed, this, &InsightChip::applyPresence);
    // The end of a fade-in arrives here too; the flag tells the two apart.
    connect(presence_, &AnimatedValue::finished, this, [this] {
        if (vanishing_) deleteLater();
    });
    applyPresence();
    adjustSize();
}

void InsightChip::setBase(QPoint base) {
    base_ = base;
    applyPresence();
}

void InsightChip::appear() {
    vanishing_ = false;
    presence_->animateTo(1, Timing::bezier(QPointF(0, 0), QPointF(0.58, 1), 0.22));
}

void InsightChip::vanish() {
    vanishing_ = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    presence_->animateTo(0, Timing::bezier(QPointF(0, 0), QPointF(0.58, 1), 0.22));
}

void InsightChip::applyPresence() {
    const double presence = presence_->value();
    static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(presence);
    // At presence 0 the chip sits 6 pixels above its base, at 0.5 it sits 3 above, and at 1
    // exactly on it.
    move(base_ - QPoint(0, static_cast<int>(std::lround(6 * (1 - presence)))));
}

CapsuleButton* InsightChip::addButton(const QString& title, std::function<void()> action) {
    auto* button = new CapsuleButton(title, CapsuleButton::Style::accent, CapsuleButton::Size::small, this);
    // This name is what button() searches for. It is the translated title, so a lookup must pass
    // the same translation.
    button->setObjectName(title);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(ShotPainting::font(10.5, QFont::DemiBold));
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    layout()->addWidget(button);
    return button;
}

QString InsightChip::text() const { return text_->text(); }

CapsuleButton* InsightChip::button(const QString& title) const { return findChild<CapsuleButton*>(title); }

bool InsightChip::opens(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // A mailto link fails on both counts, having no host and another scheme; it can still be
    // copied.
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString InsightChip::linkText(const QUrl& url) {
    const QString host = url.host();
    return host.isEmpty() ? tr("Link") : host;
}

void InsightChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 199));
    const QRectF shape = QRectF(rect());
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
}
