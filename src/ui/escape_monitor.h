#pragma once

#include <QObject>

// Watches every key press the application receives while it lives and
// swallows Escape, announcing it; every other key passes unchanged. Keys
// pressed in other applications are not seen. A listener may delete the
// monitor.
class EscapeMonitor : public QObject {
    Q_OBJECT

public:
    explicit EscapeMonitor(QObject* parent = nullptr);
    ~EscapeMonitor() override;

Q_SIGNALS:
    void escapePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
