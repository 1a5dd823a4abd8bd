/*
 * Splits a widget's tall paint into horizontal strips by filtering its paint events; short paints
 * go through unchanged. The filter is the widget's child, so it lives as long as the widget.
 */
#include "gallery_ui/banded_paint.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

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
        QPaintEngine* engine = nullptr;
        {
            // The probe serves only to reach the paint engine and must be gone before the widget
            // opens its own painter, as a widget takes one at a time.
            QPainter probe(&widget_);
            engine = probe.paintEngine();
        }
        const QRegion whole = engine ? engine->systemClip() : QRegion();
        const QRect bounds = whole.boundingRect();
        if (whole.isEmpty() || bounds.height() <= rows_) return false;
        painting_ = true;
        // A clip 250 rows high with bands of 100 is painted in steps of 100, 100 and 50.
        for (int top = bounds.top(); top <= bounds.bottom(); top += rows_) {
            const QRegion band = whole & QRect(bounds.left(), top, bounds.width(), rows_);
            if (band.isEmpty()) continue;
            engine->setSystemClip(band);
            // Calling event() directly bypasses the event filters.
            static_cast<QObject&>(widget_).event(event);
        }
        engine->setSystemClip(whole);
        painting_ = false;
        // True keeps Qt from delivering the same paint once more.
        return true;
    }

private:
    QWidget& widget_;
    const int rows_;
    bool painting_ = false;
};

}  // namespace

void BandedPaint::apply(QWidget& widget, int rows) { new BandedPainting(widget, rows); }
