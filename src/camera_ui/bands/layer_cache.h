#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>

class QWidget;

// Keeps a group of controls drawn once, as one picture, and puts that picture
// on the screen for every later paint until the controls change. Controls over
// the live picture are painted again with every camera frame (they are blended
// over it), and drawing their shapes, text and symbols anew each time costs
// far more than blending a ready picture. Optionally fades the group, as an
// opacity effect would.
//
// The picture is drawn again when the group's widget or any widget in it asks
// to be repainted, is shown, hidden, moved or resized, or its look changes
// (hover, press, focus, palette, font, style, enabled, screen). Windows that
// belong to the group (its menus and popovers) are not in the picture: what
// happens to them leaves it as it is. Installs itself as the widget's
// graphics effect.
class LayerCache : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit LayerCache(QWidget* layer);

    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    // The group is drawn again at the next paint.
    void invalidate();

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    // Whether the widget is part of the picture: inside the group and not a
    // window of its own.
    bool isDrawn(const QObject* watched) const;

    QPointer<QWidget> layer_;
    QPixmap drawing_;
    QPoint offset_;
    double opacity_ = 1;
    bool stale_ = true;
};
