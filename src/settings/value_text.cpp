/*
 * Measures and paints wrapped text through one helper, layOut(), with the width capped at the
 * limit in both cases, so the height reported is the height the painted lines take. Any width
 * beyond the limit becomes an offset on the left, which keeps the text at the right edge.
 */
#include "settings/value_text.h"

#include "ui/painting/palette.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Lays `text` out in lines `width` wide, right-aligned; returns the height.
double layOut(QTextLayout& layout, double width) {
    QTextOption option(Qt::AlignRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width comes first because it decides what fits on the line, and the height is known
        // only after that.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

}  // namespace

ValueText::ValueText(int widthLimit, std::optional<AdaptiveColor> ink, QWidget* parent)
    : QWidget(parent), widthLimit_(widthLimit), ink_(std::move(ink)) {
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Layouts ask heightForWidth() only when the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMaximumWidth(widthLimit_);
}

void ValueText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // Lets the layout ask for the new size; update() alone would repaint within the old one.
    updateGeometry();
    update();
}

QList<QRectF> ValueText::lineRects(int width) const {
    QTextLayout layout(text_, font());
    layOut(layout, std::min(width, widthLimit_));
    QList<QRectF> lines;
    // With a limit of 220, a width of 300 shifts the lines right by 80; a width of 150 shifts them
    // by 0.
    const double offset = width - std::min(width, widthLimit_);
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        lines.append(line.naturalTextRect().translated(offset, 0));
    }
    return lines;
}

QSize ValueText::sizeHint() const {
    // One line when it fits, else the whole width limit.
    const int natural = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 1;
    const int width = std::min(natural, widthLimit_);
    return {width, heightForWidth(width)};
}

// Comes out equal to sizeHint(), so a layout that respects it does not squeeze the text into more
// lines.
QSize ValueText::minimumSizeHint() const {
    const int width = std::min(sizeHint().width(), widthLimit_);
    return {width, heightForWidth(width)};
}

int ValueText::heightForWidth(int width) const {
    QTextLayout layout(text_, font());
    return static_cast<int>(std::ceil(layOut(layout, std::min(width, widthLimit_))));
}

void ValueText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(ink_ ? ink_->in(this) : Palette::accentInk(this));
    QTextLayout layout(text_, font());
    const int width = std::min(this->width(), widthLimit_);
    layOut(layout, width);
    layout.draw(&painter, QPointF(this->width() - width, 0));
}
