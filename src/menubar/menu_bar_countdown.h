#pragma once

#include <QObject>

#include <functional>

// The floating photo countdown as the menu-bar panel sees it: how many
// seconds remain and a way to begin one. The application connects it to the
// camera's countdown.
class MenuBarCountdown : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<int()> remaining;
        std::function<void(int seconds)> begin;
    };

    explicit MenuBarCountdown(Hooks hooks, QObject* parent = nullptr);

    int remaining() const;
    void begin(int seconds);

Q_SIGNALS:
    // Emitted by whoever owns the countdown, on every change.
    void remainingChanged(int remaining);

private:
    Hooks hooks_;
};
