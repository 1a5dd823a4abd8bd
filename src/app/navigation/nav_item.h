#pragma once

#include "app/navigation/nav_tab.h"

#include <QAbstractButton>

// A button of the side column: the tab's symbol, in the accent colour when
// selected. The 3-point column on its leading side is where the column's
// selection marker rests.
class NavItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 42;
    static constexpr int kMarkerColumn = 3;

    NavItem(NavTab tab, bool selected, QWidget* parent = nullptr);

    NavTab tab() const { return tab_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override { return {38, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NavTab tab_;
    bool selected_;
};
