#pragma once

#include "ui/painting/soft_shadow.h"
#include "ui/timing.h"

#include <QColor>
#include <QPainterPath>
#include <QStringList>
#include <QWidget>

#include <optional>

class AnimatedValue;

// A capsule floated over the window that says how a check for updates ended:
// a symbol, a bold title and a detail line, in fixed inks on a fixed fill in
// both appearances. It fades and grows in with a spring once it has been
// drawn the first time, invisible, and has no controls.
class UpdateBadge : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QString symbol;
        // Lines cut out of the filled symbol in the badge's fill, on a square
        // of 24 units: tinting fills the symbol whole.
        QPainterPath mark;
        QString title;
        QString detail;
        QColor ink;     // symbol and title
        QColor detailInk;
        QColor fill;
        std::optional<int> maxWidth;  // the capsule's, padding included
        double startScale;
        double response;  // the spring's, in seconds
        double damping;
    };

    // How far the shadow reaches beyond the capsule above it and to each side:
    // the widget is that much larger than its capsule.
    static constexpr int kShadowAbove = 9;
    static constexpr int kShadowSide = 14;
    static constexpr int kShadowBelow = 19;
    static constexpr int kDetailLines = 2;

    UpdateBadge(Look look, QWidget* parent);

    // The capsule within the widget.
    QRect capsuleRect() const;
    // The detail as it is drawn: wrapped within the width, at most two lines,
    // the second ending in "…" when text was left out.
    const QStringList& detailLines() const { return detailLines_; }
    // How it is drawn now.
    double opacity() const;
    double scale() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void arrange();
    QFont titleFont() const;
    QFont detailFont() const;

    Look look_;
    QStringList detailLines_;
    QSize capsule_;
    std::optional<SoftShadow> shadow_;
    AnimatedValue* arrival_;
    bool arrived_ = false;
};
