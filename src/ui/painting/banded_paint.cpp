#include "ui/painting/banded_paint.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <utility>

namespace {

// Where the widget is being painted now (the paint engine and its system
// clip, in device pixels), or no engine when it cannot be banded: outside a
// paint, or on a scaled screen, where Qt maps the system clip through the
// scale and a narrowed clip would not land where it is meant to.
std::pair<QPaintEngine*, QRegion> paintingNow(QWidget& widget) {
    QPainter probe(&widget);
    QPaintEngine* engine = probe.paintEngine();
    if (!engine || probe.device()->devicePixelRatio() != 1.0) return {nullptr, QRegion()};
    return {engine, engine->systemClip()};
}

// Calls `each` with the system clip narrowed to each band in turn, then
// puts the whole clip back.
void forEachBand(QPaintEngine& engine, const QRegion& whole, int rows, const std::function<void()>& each) {
    const QRect bounds = whole.boundingRect();
    for (int top = bounds.top(); top <= bounds.bottom(); top += rows) {
        const QRegion band = whole & QRect(bounds.left(), top, bounds.width(), rows);
        if (band.isEmpty()) continue;
        engine.setSystemClip(band);
        each();
    }
    engine.setSystemClip(whole);
}

// Runs the widget's own paint once per band, with the paint engine's system
// clip (where Qt confines a widget's paint) narrowed to the band.
class BandedPainting final : public QObject {
public:
    BandedPainting(QWidget& widget, int rows) : QObject(&widget), widget_(widget), rows_(rows) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &widget_ || event->type() != QEvent::Paint || painting_) return false;
        const auto [engine, whole] = paintingNow(widget_);
        if (!engine || whole.boundingRect().height() <= rows_) return false;
        painting_ = true;
        forEachBand(*engine, whole, rows_, [&] { static_cast<QObject&>(widget_).event(event); });
        painting_ = false;
        return true;
    }

private:
    QWidget& widget_;
    const int rows_;
    bool painting_ = false;
};

}  // namespace

void BandedPaint::apply(QWidget& widget, int rows) { new BandedPainting(widget, rows); }

void BandedPaint::paint(QWidget& widget, int rows, const std::function<void(QPainter&)>& draw) {
    const auto [engine, whole] = paintingNow(widget);
    const auto once = [&] {
        QPainter painter(&widget);
        draw(painter);
    };
    if (!engine || whole.boundingRect().height() <= rows)
        once();
    else
        forEachBand(*engine, whole, rows, once);
}
