#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

// A private X server of its own size, and optionally a window manager
// (openbox) on it, for one child run of a test; both end with the object.
class PrivateDisplay {
public:
    explicit PrivateDisplay(bool withWindowManager, QSize size = {1280, 1024});
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // In the child on that display: whether a window manager has announced
    // itself on the root window.
    static bool windowManagerRuns();

    // ":<number>", or empty when no server could be started.
    const QString& display() const { return display_; }

private:
    QString display_;
    QProcess server_;
    QProcess windowManager_;
};
