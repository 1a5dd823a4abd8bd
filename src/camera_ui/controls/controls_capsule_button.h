#pragma once

#include <QAbstractButton>

// The "More controls" button of the top strip, on its faint capsule: the
// grid symbol, in the accent colour while the control cluster is open.
class ControlsCapsuleButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ControlsCapsuleButton(QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    QColor symbolColor() const;

    QSize sizeHint() const override { return QSize(40, 32); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool expanded_ = false;
};
