#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;
class QVariantAnimation;

// The busy indicator: four dots in a two-by-two square that pulse one after
// another in a 1.9-second cycle while the view is shown.
class ThinkingDots : public QWidget {
    Q_OBJECT

public:
    // Where in the cycle each dot starts its pulse; dots are numbered clockwise
    // from the top left, so they light top left, top right, bottom left,
    // bottom right.
    static constexpr std::array<double, 4> kOffsets{0.0, 0.14, 0.42, 0.28};
    static constexpr double kCycleSeconds = 1.9;

    struct DotLook {
        double opacity;
        double scale;
    };
    // Dot `index` at a phase in [0, 1).
    static DotLook dotLook(int index, double phase);
    // The pulse strength of a dot at a phase: a half sine lasting 0.28 of the
    // cycle from its offset, 0 otherwise.
    static double pulse(double phase, double offset);

    // The dots at a phase, `size` wide and `gap` apart around `centre`: how
    // this view draws itself, and how a view that shows the busy state in its
    // own painting draws it.
    static void paint(QPainter& painter, const QPointF& centre, double size, double gap, const QColor& color,
                      double phase);
    // Runs `cycle` from phase 0 to 1 over and over, one cycle per
    // kCycleSeconds at the time scale; with time stopped it stays at rest.
    static void startCycle(QVariantAnimation& cycle);

    ThinkingDots(double size, double gap, std::optional<QColor> tint = std::nullopt,
                 std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);

    double phase() const { return phase_; }
    void setPhase(double phase);  // for drawing a given moment
    QColor dotColor() const;
    bool isCycling() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double size_;
    double gap_;
    std::optional<QColor> tint_;
    double phase_ = 0;
    QVariantAnimation* cycle_;
};
