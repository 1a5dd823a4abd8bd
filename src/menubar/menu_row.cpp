/*
 * Builds a tray row from three separate layers: the hover wash is painted by the row, the pressed
 * dimming comes from an opacity effect, and the symbol and title are child labels. setRow stores
 * the symbol and tint, and applyLook turns them into a coloured pixmap and label ink, again after
 * a palette or enabled change. Rows made with the plain constructor have no labels, so applyLook
 * leaves them alone.
 */
#include "menubar/menu_row.h"

#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSymbolBox = 19;
constexpr int kSymbolSize = 15;

}  // namespace

MenuRow::MenuRow(QWidget* parent) : QAbstractButton(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(9, 7, 9, 7);
    layout_->setSpacing(10);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    // Pressed, the whole row dims.
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(1.0);
    setGraphicsEffect(fade);
    // The effect is also the connection's context, so the lambda cannot run once the effect is
    // deleted.
    connect(this, &QAbstractButton::pressed, fade, [fade] { fade->setOpacity(0.6); });
    connect(this, &QAbstractButton::released, fade, [fade] { fade->setOpacity(1.0); });
}

MenuRow::MenuRow(const QString& symbol, const QString& title, QWidget* parent) : MenuRow(parent) {
    icon_ = new QLabel(this);
    icon_->setFixedSize(kSymbolBox, kSymbolBox);
    icon_->setAlignment(Qt::AlignCenter);
    // Both labels let the pointer through, so the row itself receives hover and clicks.
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_ = new QLabel(this);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setFont(sizedFont(this, 13));
    layout_->addWidget(icon_);
    layout_->addWidget(label_, 1);
    setRow(symbol, title);
}

void MenuRow::setRow(const QString& symbol, const QString& title, const std::optional<QColor>& tint) {
    symbol_ = symbol;
    tint_ = tint;
    if (label_) label_->setText(title);
    // The button's own text is kept in step because title() falls back to it in a row without
    // labels.
    setText(title);
    applyLook();
}

QString MenuRow::title() const { return label_ ? label_->text() : text(); }

void MenuRow::applyLook() {
    if (!icon_ || !label_) return;
    // An explicit tint wins even over the disabled look; only untinted rows turn dim.
    const QColor colour = tint_ ? *tint_ : (isEnabled() ? Palette::chrome() : Palette::dim()).in(this);
    icon_->setPixmap(
        SymbolIcons::tinted(symbol_, QSize(kSymbolSize, kSymbolSize), colour, devicePixelRatioF()));
    setInk(label_, colour);
}

// Taken from the layout, so content added by the caller counts too.
QSize MenuRow::sizeHint() const { return layout_->sizeHint(); }

void MenuRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovering_) {
        QColor wash = Palette::accent();
        wash.setAlphaF(0.18f);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(plate, wash);
    }
}

void MenuRow::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MenuRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) applyLook();
}
