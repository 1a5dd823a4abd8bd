#pragma once

#include <QWidget>

#include <optional>
#include <vector>

class AnimatedValue;
class OrluneState;

// The zoom dial that a long press on the zoom pills brings up: a dark panel
// with a ruler of 61 ticks, an accent indicator at the current zoom and the
// zoom in figures below. Pressing or dragging anywhere on it sets the zoom to
// the place under the pointer, linearly between the first and the last stop;
// a click (a press that hardly moves) also announces clicked(), which closes
// the dial.
class FocalDial : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTicks = 61;
    static constexpr double kSidePadding = 18;
    static constexpr double kTrackHeight = 22;
    static constexpr double kInitialTrackWidth = 260;
    static constexpr double kClickDistance = 6;  // a press moving less is a click

    FocalDial(OrluneState& state, std::vector<double> stops, QWidget* parent = nullptr);

    // Where the zoom stands on the dial, 0 at the left end to 1 at the right.
    double position() const;
    static double position(double zoom, double first, double last);
    // The zoom for a pointer at x in the dial's coordinates.
    static double zoomAt(double x, double trackWidth, double first, double last);
    static QString readout(double zoom);

    // The width of the tick track: the dial's width less its side paddings,
    // measured when it is shown and when it is resized.
    double trackWidth() const { return trackWidth_; }
    double indicatorPosition() const;

    // Forgets a press in progress without a click (a long press took it).
    void cancelGesture() { pressAt_.reset(); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont readoutFont() const;
    void setZoomAt(double x);
    void zoomChanged();

    OrluneState& state_;
    std::vector<double> stops_;
    double trackWidth_ = kInitialTrackWidth;
    AnimatedValue* indicator_;  // follows position() with its own spring
    std::optional<QPointF> pressAt_;
    bool moved_ = false;
};
