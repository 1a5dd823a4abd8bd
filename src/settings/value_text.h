#pragma once

#include "ui/painting/adaptive_color.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <optional>

// A value shown at the trailing edge of a settings row: right-aligned lines
// no wider than its width limit, broken between words where it can and
// anywhere where it must, so a long folder path wraps instead of being cut.
// As tall as its lines need; written in an adaptive colour or, without one,
// in the accent's ink.
class ValueText : public QWidget {
    Q_OBJECT

public:
    ValueText(int widthLimit, std::optional<AdaptiveColor> ink, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    // The lines as laid out at `width`, in the widget's coordinates.
    QList<QRectF> lineRects(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int widthLimit_;
    std::optional<AdaptiveColor> ink_;
    QString text_;
};
