/*
 * Supplies the parts that sheets share: styled labels, divider lines and a painted well around an
 * input field. The well draws the ground and the edge itself, so its constructor first strips the
 * field of its own.
 */
#include "ui/sheets/sheet_look.h"

#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace SheetLook {

void style(QLabel* label, double pixels, QFont::Weight weight, const QColor& ink) {
    label->setFont(sizedFont(label, pixels, weight));
    setInk(label, ink);
}

QWidget* makeDivider(QWidget* parent) {
    auto* divider = new QWidget(parent);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    restyleDivider(divider);
    return divider;
}

// The colour is resolved for the divider now and stored in its palette, so this has to be called
// again after a colour scheme change.
void restyleDivider(QWidget* divider) {
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, Palette::hairline().in(divider));
    divider->setPalette(line);
}

InputWell::InputWell(QWidget* field, int horizontal, int vertical, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    // The casts pick what applies: a QLineEdit matches only the first, while a QTextEdit is both a
    // QFrame and a scroll area and matches the other two.
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->setFrame(false);
    if (auto* frame = qobject_cast<QFrame*>(field)) frame->setFrameShape(QFrame::NoFrame);
    if (auto* scrolling = qobject_cast<QAbstractScrollArea*>(field)) scrolling->viewport()->setAutoFillBackground(false);
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(colours);
    field->setAutoFillBackground(false);
    field->setParent(this);
    layout->addWidget(field);
}

void InputWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double edge = 0.6;
    // A stroke is centred on its path, so an inset of 0.3, half the pen's width, keeps the whole
    // edge inside the widget.
    const QRectF well = QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2);
    painter.setPen(QPen(Palette::hairline().in(this), edge));
    painter.setBrush(Palette::recess().in(this));
    painter.drawRoundedRect(well, 8, 8);
}

}  // namespace SheetLook
