#pragma once

#include <QPushButton>

// The capsule button of sheets: prominent buttons are accent-filled with black
// text, the others a raised fill with the primary text colour.
class SheetButton : public QPushButton {
    Q_OBJECT

public:
    SheetButton(const QString& text, bool prominent, QWidget* parent = nullptr);

    bool isProminent() const { return prominent_; }

    // 0.7 while pressed (even when disabled), else 1 enabled and 0.5 disabled.
    static double opacityFor(bool pressed, bool enabled);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    bool prominent_;
};
