#pragma once

#include "ui/painting/adaptive_color.h"

#include <QLabel>

#include <optional>

// A label written in one of the palette's adaptive colours (or, without one,
// in the accent's ink), recoloured whenever the appearance changes, so text
// stays readable when the theme is switched while it is shown, or after its
// widget was built.
class InkLabel : public QLabel {
    Q_OBJECT

public:
    InkLabel(const QString& text, std::optional<AdaptiveColor> ink, QWidget* parent = nullptr);

    // Writes the text in another of the colours (or the accent's ink).
    void setInkColour(std::optional<AdaptiveColor> ink);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    std::optional<AdaptiveColor> ink_;
};
