#pragma once

#include <QWidget>

class AnimatedValue;

// The drawn logo: a six-blade camera iris inside a faint ring, in the accent
// colour. The first time it is shown it springs open (after 0.15 s, response
// 1.1 s, damping 0.72, with a slight overshoot) and stays open.
class OrluneMark : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBladeCount = 6;

    explicit OrluneMark(double size, QWidget* parent = nullptr);

    double markSize() const { return size_; }
    bool isOpen() const { return open_; }
    double openness() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void open();

    double size_;
    bool open_ = false;
    bool scheduled_ = false;
    AnimatedValue* openness_;
};
