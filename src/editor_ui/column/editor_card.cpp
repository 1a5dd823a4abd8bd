/*
 * Stacks a small capital title and the given rows in one vertical layout, and paints the rounded
 * card behind them itself.
 */
#include "editor_ui/column/editor_card.h"

#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

EditorCard::EditorCard(const QString& title, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title.toUpper(), this)), rows_(new QVBoxLayout(this)) {
    // The corners outside the rounded shape show whatever lies behind the card.
    setAttribute(Qt::WA_TranslucentBackground);
    title_->setFont(captionFont(this, 9, QFont::Black, 1));
    setInk(title_, Palette::dim().in(this));
    rows_->setContentsMargins(kInset, kInset, kInset, kInset);
    rows_->setSpacing(kSpacing);
    rows_->addWidget(title_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Delegating first puts the title into the layout before the rows.
EditorCard::EditorCard(const QString& title, const std::vector<QWidget*>& rows, QWidget* parent)
    : EditorCard(title, parent) {
    for (QWidget* row : rows) addRow(row);
}

void EditorCard::addRow(QWidget* row) { rows_->addWidget(row); }

void EditorCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, kRadius, kRadius);
    painter.fillPath(shape, Palette::recess().in(this));
    // The edge lies inside the shape.
    const double half = kEdgeWidth / 2;
    // A stroke is centred on its path, so the path moves in by half the pen width: 0.3 on each
    // side, with the radius cut from 11 to 10.7 to stay parallel to the fill.
    QPainterPath edge;
    edge.addRoundedRect(outer.adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
    painter.strokePath(edge, QPen(Palette::hairline().in(this), kEdgeWidth));
}
