#pragma once

#include <QWidget>

// A thin bar filled in the accent to a value from 0 to 1 over a recessed track.
class UpdateProgressBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 6;

    explicit UpdateProgressBar(QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
};
