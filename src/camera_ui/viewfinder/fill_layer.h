#pragma once

#include <QColor>
#include <QWidget>

// A full-area layer of one colour over the picture: the shutter flash (dark,
// letting clicks through) or an invisible yet clickable layer that closes a
// transient panel on a click outside it.
class FillLayer : public QWidget {
    Q_OBJECT

public:
    enum class Clicks { passThrough, catchClicks };

    FillLayer(QColor color, Clicks clicks, QWidget* parent = nullptr);

    QColor color() const { return color_; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor color_;
};
