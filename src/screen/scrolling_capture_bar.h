#pragma once

#include <QObject>
#include <QRectF>

#include <optional>

class AppPreferences;
class Screenshot;

// The Done and Cancel panel of a scrolling capture.
class ScrollingCaptureBar : public QObject {
    Q_OBJECT

public:
    ScrollingCaptureBar(Screenshot& screenshot, AppPreferences& preferences, QObject* parent = nullptr)
        : QObject(parent), screenshot_(screenshot), preferences_(preferences) {}

    // Shows the panel beside the region; nothing while it is shown.
    void show(const QRectF& region) {
        if (!region_) region_ = region;
    }
    const std::optional<QRectF>& shownBeside() const { return region_; }

private:
    Screenshot& screenshot_;
    AppPreferences& preferences_;
    std::optional<QRectF> region_;
};
