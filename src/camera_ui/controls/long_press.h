#pragma once

#include <QObject>
#include <QPointF>

#include <optional>

class QTimer;
class QWidget;

// Watches the widgets it is installed on for a long press: the left button
// held for a time while the pointer stays within a distance of where it went
// down. It is timed by a timer started on the press, through the time scale.
// The release that ends a long press is taken away from the widget, so it is
// not also a click there.
class LongPress : public QObject {
    Q_OBJECT

public:
    static constexpr double kSeconds = 0.35;
    static constexpr double kMaxDistance = 10;

    explicit LongPress(QObject* parent = nullptr);

    void watch(QWidget* widget);
    // A press is being timed.
    bool isPending() const;

Q_SIGNALS:
    void recognized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer* timer_;
    std::optional<QPointF> pressAt_;  // global position of the press being watched
    bool fired_ = false;              // the press became a long press; its release is taken
};
