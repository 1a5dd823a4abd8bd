#pragma once

#include <QToolButton>

class OrluneState;

// The file-format menu of the top strip: the format in force, upper-cased, on
// a glass capsule; its menu lists the current mode's formats with a check at
// the one in force, and choosing one writes it into the state.
class FormatMenuButton : public QToolButton {
    Q_OBJECT

public:
    explicit FormatMenuButton(OrluneState& state, QWidget* parent = nullptr);

    // Rebuilds the menu's entries for the state as it is now.
    void refreshMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    OrluneState& state_;
};
