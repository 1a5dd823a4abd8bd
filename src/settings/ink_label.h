#pragma once

#include "ui/adaptive_color.h"

#include <QLabel>

#include <optional>

// A label written in one of the palette's adaptive colours (or, without one,
// in the accent's ink), recoloured whenever the appearance changes, so the
// settings and the introduction stay readable when the theme is switched
// while they are shown.
class InkLabel : public QLabel {
    Q_OBJECT

public:
    InkLabel(const QString& text, std::optional<AdaptiveColor> ink, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    std::optional<AdaptiveColor> ink_;
};
