/*
 * Resolves the label's ink for its current colour scheme when it is built, given another ink or
 * told of a palette change.
 */
#include "ui/controls/ink_label.h"

#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QEvent>

InkLabel::InkLabel(const QString& text, std::optional<AdaptiveColor> ink, QWidget* parent)
    : QLabel(text, parent), ink_(std::move(ink)) {
    recolour();
}

void InkLabel::setInkColour(std::optional<AdaptiveColor> ink) {
    ink_ = std::move(ink);
    recolour();
}

void InkLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolour();
}

void InkLabel::recolour() {
    // ink_ keeps the adaptive colour, not a resolved shade, so it can be resolved again later.
    setInk(this, ink_ ? ink_->resolved(Palette::colorSchemeOf(this)) : Palette::accentInk(this));
}
