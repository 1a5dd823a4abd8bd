/*
 * Nests the notes in a scroll area and paints the rounded box behind them. The scroll area's
 * layers leave their backgrounds unfilled, so what paintEvent() draws on the frame stays visible
 * under the text.
 */
#include "updates/sheets/update_notes_box.h"

#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 12;
constexpr double kCorner = 9;
constexpr double kHairline = 0.6;

}  // namespace

UpdateNotesBox::UpdateNotesBox(const QString& notes, const QUrl& page, QWidget* parent)
    : QFrame(parent), scroll_(new QScrollArea(this)), body_(new ReleaseNotesBody(notes, page)) {
    setFixedHeight(kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);  // inside the hairline

    // Made without a parent: setWidget() below takes ownership of it, and its layout takes the
    // body along.
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    contentLayout->addWidget(body_);
    contentLayout->addStretch(1);
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);  // setWidget() turned it on: the box's fill shows through
    layout->addWidget(scroll_);
}

void UpdateNotesBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the line, 0.3 on each side, because a stroke is centred on its path and its
    // outer half would otherwise be clipped.
    const QRectF box = QRectF(rect()).adjusted(kHairline / 2, kHairline / 2, -kHairline / 2, -kHairline / 2);
    const QPainterPath shape = GlassPainter::roundedPath(box, kCorner);
    painter.fillPath(shape, Palette::recess().in(this));
    painter.strokePath(shape, QPen(Palette::hairline().in(this), kHairline));
}
