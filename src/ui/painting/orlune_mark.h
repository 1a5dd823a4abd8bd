#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <optional>

class AnimatedValue;

// The drawn logo: a six-blade camera iris inside a faint ring, in the accent
// colour. The first time it is shown it springs open (after 0.15 s, response
// 1.1 s, damping 0.72, with a slight overshoot) and stays open.
class OrluneMark : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBladeCount = 6;

    explicit OrluneMark(double size, QWidget* parent = nullptr);

    // A shadow the mark casts on what lies under it. It is painted with the
    // mark rather than by a graphics effect, so the mark can sit in a sheet
    // that fades through an effect of its own (Qt cannot nest effects). The
    // mark grows downwards by whatever the shadow needs beyond its glow.
    struct CastShadow {
        QColor color;
        double blurRadius = 0;
        QPointF offset;
    };
    void setCastShadow(const CastShadow& shadow);

    double markSize() const { return size_; }
    bool isOpen() const { return open_; }
    double openness() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void open();

    // Room below the glow's for the cast shadow.
    int shadowRoom() const;

    double size_;
    std::optional<CastShadow> shadow_;
    bool open_ = false;
    bool scheduled_ = false;
    AnimatedValue* openness_;
};
