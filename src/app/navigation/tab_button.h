#pragma once

#include "app/navigation/nav_tab.h"

#include <QAbstractButton>

class AnimatedValue;

// A button of the top tab bar: the tab's symbol, and for the selected tab also
// its title on a raised capsule. Selection changes spring (0.32 s, 0.78), so
// the title, the capsule and the padding move smoothly.
class TabButton : public QAbstractButton {
    Q_OBJECT

public:
    TabButton(NavTab tab, bool selected, QWidget* parent = nullptr);

    NavTab tab() const { return tab_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    double titleWidth() const;

    NavTab tab_;
    bool selected_;
    AnimatedValue* selection_;
};
