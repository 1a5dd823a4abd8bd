#include "app/overlay_transition.h"
#include "core/time_scale.h"
#include "ui/timing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(OverlayTransition, ALeaveDuringTheEnterKeepsItsOwnEffectUntilTheWidgetGoes) {
    // A short enter interrupted by a longer leave: the enter ending must not
    // take away (and so delete) the effect the leave is still animating.
    ScopedTimeScale fast(0.1);
    QWidget parent;
    QPointer<QWidget> overlay = new QWidget(&parent);
    OverlayTransition::enter(overlay, Timing::linear(0.2));
    OverlayTransition::leave(overlay, Timing::linear(2));
    QGraphicsEffect* const leaving = overlay->graphicsEffect();
    ASSERT_NE(leaving, nullptr);

    const QDeadlineTimer deadline(5000);
    while (overlay && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (overlay) {
            ASSERT_EQ(overlay->graphicsEffect(), leaving);
        }
    }
    EXPECT_TRUE(overlay.isNull()) << "the leave deletes the widget when it ends";
}

}  // namespace
