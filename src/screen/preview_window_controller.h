#pragma once

#include <QObject>

class AppPreferences;
class Screenshot;

// Owns the floating panel of recent screenshot previews.
class PreviewWindowController : public QObject {
    Q_OBJECT

public:
    PreviewWindowController(Screenshot& screenshot, AppPreferences& preferences, QObject* parent = nullptr)
        : QObject(parent), screenshot_(screenshot), preferences_(preferences) {}

    // Makes the panel without showing it; nothing when it exists already.
    void build() { built_ = true; }
    bool isBuilt() const { return built_; }

private:
    Screenshot& screenshot_;
    AppPreferences& preferences_;
    bool built_ = false;
};
