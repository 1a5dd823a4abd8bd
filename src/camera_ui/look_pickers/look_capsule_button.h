#pragma once

#include <QAbstractButton>

class AnimatedValue;

// The glass capsule of the look pickers in the options row: a symbol, the
// name of the current choice and a chevron that turns over while the
// picker's popover is open. Drawn in chrome while the choice is the identity
// ("none") and in the accent otherwise.
class LookCapsuleButton : public QAbstractButton {
    Q_OBJECT

public:
    LookCapsuleButton(const QString& symbol, QWidget* parent = nullptr);

    void setName(const QString& name);
    QString name() const { return text(); }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    QColor labelColor() const;
    // Turns the chevron with the opening spring.
    void setOpen(bool open);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString symbol_;
    bool highlighted_ = false;
    AnimatedValue* turn_;  // 0 closed, 1 open
};
