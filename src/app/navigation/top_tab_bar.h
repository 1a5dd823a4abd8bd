#pragma once

#include "app/navigation/brand_menu.h"
#include "app/navigation/nav_tab.h"

#include <QWidget>

class AppIconButton;
class CapsuleButton;
class ChoiceCapsule;

// The top navigation: a glass capsule, centred 26 points below the window's
// top, holding the application icon (which opens the brand menu) and the
// kit's capsule of choices on glass, one chip per tab in the order camera,
// gallery, screen, settings: each its symbol, the chosen one also its title,
// raised. The chips take no keyboard focus; the menu's shortcuts switch tabs.
class TopTabBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTopInset = 26;

    explicit TopTabBar(NavTab tab, QWidget* parent = nullptr);

    NavTab tab() const { return tab_; }
    void setTab(NavTab tab);

    // Places the bar centred at the top of an area of its parent; it keeps
    // itself there as its width changes.
    void placeIn(const QRect& area);

    AppIconButton* iconButton() const { return icon_; }
    CapsuleButton* button(NavTab tab) const;

Q_SIGNALS:
    void tabChosen(NavTab tab);
    void brandMenuActionChosen(BrandMenuAction action);

protected:
    bool event(QEvent* event) override;

private:
    void reposition();
    QPoint placeFor(QSize size) const;

    NavTab tab_;
    AppIconButton* icon_;
    ChoiceCapsule* tabs_;
    QRect area_;
};
