#pragma once

#include <QWidget>

#include <optional>
#include <vector>

class OrluneState;

// The dark capsule of zoom stops above the bottom band: one round pill per
// stop. A click on a pill takes the zoom to that stop; a sideways drag
// anywhere on the capsule (pills included) slides the zoom continuously
// between the first and the last stop, 200 points for the whole range. Stops
// beyond what the camera resolves are dimmed and say so in their tooltip, and
// still work.
class ZoomPills : public QWidget {
    Q_OBJECT

public:
    static constexpr double kDragDistance = 6;   // a shorter movement is a click
    static constexpr double kSweep = 200;        // points of drag for the whole range
    static constexpr double kSelectTolerance = 0.05;
    static constexpr double kDimmedOpacity = 0.45;

    ZoomPills(OrluneState& state, std::vector<double> stops, QWidget* parent = nullptr);

    // The largest zoom the camera resolves without upscaling, from the width
    // of its largest format: width ÷ 720, at least 1.
    static double maxUsefulZoom(int maxWidth);
    void setMaxUsefulZoom(double zoom);
    double maxUsefulZoomValue() const { return maxUseful_; }

    const std::vector<double>& stops() const { return stops_; }
    // The pill of the stop the zoom stands at; none between stops.
    std::optional<int> selectedIndex() const;
    QString pillLabel(int index) const;
    bool isDimmed(int index) const;
    QString pillToolTip(int index) const;
    QRectF pillRect(int index) const;
    // The zoom a drag is measured from.
    double dragStart() const { return dragStart_; }
    bool isDragging() const { return dragging_; }

    // Forgets a press in progress without a click (a long press took it).
    void cancelGesture();

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSizeF pillSize(int index) const;
    QFont pillFont(bool selected) const;
    void zoomChanged(double zoom);

    OrluneState& state_;
    std::vector<double> stops_;
    double maxUseful_ = 1;
    double dragStart_;
    bool dragging_ = false;
    std::optional<QPointF> pressAt_;  // where the press went down, in the capsule
    QPointF pressGlobal_;             // and on the screen, which drags are measured from
};
