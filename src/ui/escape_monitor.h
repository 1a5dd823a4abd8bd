#pragma once

#include <QObject>

#include <functional>

// Watches every key press the application receives while it lives and
// swallows Escape, calling the action; every other key passes unchanged.
// Keys pressed in other applications are not seen.
class EscapeMonitor : public QObject {
    Q_OBJECT

public:
    explicit EscapeMonitor(std::function<void()> onEscape, QObject* parent = nullptr);
    ~EscapeMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onEscape_;
};
