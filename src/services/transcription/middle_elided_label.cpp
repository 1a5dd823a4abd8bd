/*
 * Keeps the full text apart from the shown one and shortens it again whenever the width or font
 * changes.
 */
#include "services/transcription/middle_elided_label.h"

#include <QEvent>
#include <QFontMetrics>

MiddleElidedLabel::MiddleElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
    setTextFormat(Qt::PlainText);
    setToolTip(full_);
    // Ignored lets the layout squeeze the label below its size hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elide();
}

QSize MiddleElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

QSize MiddleElidedLabel::sizeHint() const {
    // Measured on the full text: the shortened one would make the hint shrink with the label.
    return {fontMetrics().horizontalAdvance(full_), fontMetrics().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) elide();
}

void MiddleElidedLabel::elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(0, width()))); }
