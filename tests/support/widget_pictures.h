#pragma once

#include "support/picture_checks.h"

#include <QCoreApplication>
#include <QWidget>

// Keeps what `widget` shows now for a person to look at (keepPicture), after
// the events still queued for it have been handled.
inline ::testing::AssertionResult keepWidgetPicture(QWidget& widget, const QString& folder, const QString& name) {
    QCoreApplication::processEvents();
    return keepPicture(widget.grab().toImage(), folder, name);
}
