#pragma once

#include "screen/screenshot.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class AnimatedValue;
class AppPreferences;

// The content of a pinned panel: the shot filling the panel, and while the
// pointer rests on it a chrome of round buttons (move, close, level, copy).
// A double click opens the file; dragging the picture hands over the file;
// the panel resizes from its edges, keeping the shot's proportions.
class PinnedShot : public QWidget {
    Q_OBJECT

public:
    enum class Control { move, close, pinToggle, copy };

    // The width of the edges that resize the panel.
    static constexpr int kResizeEdge = 6;

    PinnedShot(const Screenshot::Shot& shot, AppPreferences& preferences, QWidget* parent = nullptr);

    const Screenshot::Shot& shot() const { return shot_; }
    bool isHovering() const { return hovering_; }
    bool isCopied() const { return copied_; }
    void setHovering(bool hovering);

    // Puts the image on the clipboard and shows the check mark for 1.4 s.
    void copy();

    QRectF controlRect(Control control) const;
    // The copy button's symbol and tooltip, as they are now.
    QString copySymbol() const;
    QString copyTooltip() const;
    // The edges a press at that point resizes (none inside).
    Qt::Edges edgesAt(QPointF point) const;

Q_SIGNALS:
    // The close and level buttons were pressed; the picture was double-clicked.
    void closeRequested();
    void pinToggleRequested();
    void openRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<Control> controlAt(QPointF point) const;
    void beginMove(QMouseEvent* event);
    void beginResize(Qt::Edges edges, QMouseEvent* event);
    void resizeByHand(QPoint global);

    Screenshot::Shot shot_;
    AppPreferences& preferences_;
    bool hovering_ = false;
    bool copied_ = false;
    AnimatedValue* hoverFade_;
    QImage blurred_;  // made on the first hover with the blur setting on

    std::optional<QPoint> pressAt_;
    std::optional<Control> pressed_;
    // Moving or resizing by hand, when no window manager does it.
    std::optional<QPoint> moveOffset_;
    Qt::Edges resizeEdges_;
    QRect resizeStart_;
    QPoint resizeGrab_;
};
