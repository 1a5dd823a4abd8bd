#pragma once

#include "support/picture_checks.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <utility>

// Keeps what `widget` shows now for a person to look at (keepPicture), after
// the events still queued for it have been handled.
inline ::testing::AssertionResult keepWidgetPicture(QWidget& widget, const QString& folder, const QString& name) {
    QCoreApplication::processEvents();
    return keepPicture(widget.grab().toImage(), folder, name);
}

// What `widget` shows once two grabs with the event loop run between them are
// the same: whatever was queued (a widget shown later, a layout redone, a
// repaint) has been drawn. A load still running on another thread is not
// waited for: wait for its result first.
inline QImage settledPicture(QWidget& widget) {
    QImage before;
    QImage shown;
    const bool settled = spinUntil([&] {
        QCoreApplication::processEvents();
        before = std::exchange(shown, widget.grab().toImage());
        return !before.isNull() && before == shown;
    }, std::chrono::seconds(10));
    EXPECT_TRUE(settled) << "the picture kept changing";
    return shown;
}
