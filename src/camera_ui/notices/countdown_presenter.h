#pragma once

#include "ui/sheets/window_session.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class FloatingPanel;

// The floating countdown panel of a timed shot started without the window in
// front: a round pill with a shrinking ring and the seconds left, centred a
// little above the middle of the screen under the pointer, above every window
// and click-through. It only shows the count; it takes no photo and is not
// tied to the coordinator's own countdown, so it runs to 0 whatever happens
// there. Made idle: nothing remaining, no panel, no ticking.
class CountdownPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int remaining READ remaining NOTIFY remainingChanged)

public:
    static constexpr int kSide = 168;
    // The panel shows 0 this long before it goes.
    static constexpr double kCloseDelay = 0.35;
    // The panel's centre stands this fraction of the screen's height above the screen's centre.
    static constexpr double kLift = 0.08;

    // `session`: who places the countdown's window, as the application read it.
    explicit CountdownPresenter(WindowSession session = WindowSession::x11, QObject* parent = nullptr);
    ~CountdownPresenter() override;

    // Counts `seconds` down on a new panel, replacing a running countdown;
    // nothing at all when `seconds` ≤ 0.
    void begin(int seconds);
    // Stops the ticking and removes the panel at once; `remaining` keeps its value.
    void cancel();

    // Seconds still to count; not reset when the panel closes.
    int remaining() const { return remaining_; }
    FloatingPanel* window() const { return window_.get(); }
    QTimer* ticker() const { return ticker_; }

    // Where the panel goes: centred on the first screen holding the pointer
    // (else on the primary one), its centre kLift of that screen's height
    // above the screen's centre. Nothing without any screen.
    static std::optional<QPointF> topLeft(const std::vector<QRect>& screens, const QRect& primary, QPoint pointer);

Q_SIGNALS:
    void remainingChanged(int remaining);

private:
    void show();
    void tick();
    void setRemaining(int remaining);

    int remaining_ = 0;
    // Counts the countdowns begun, so that the close of one that ran out
    // cannot end a countdown begun while it was pending.
    quint64 generation_ = 0;
    const WindowSession session_;
    std::unique_ptr<FloatingPanel> window_;
    QPointer<QTimer> ticker_;
};
