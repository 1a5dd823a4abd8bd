/*
 * Puts the application icon and a row of tab chips on a glass capsule, centred at the top of an
 * area. A chosen chip's index is turned back into a tab, stored through setTab() and then
 * announced. Chips change width with the selection, so event() watches for a new size and has
 * reposition() centre the bar again.
 */
#include "app/navigation/top_tab_bar.h"

#include "app/navigation/app_icon_button.h"
#include "ui/controls/choice_capsule.h"
#include "ui/painting/glass_group.h"
#include "ui/painting/glass_surface.h"

#include <QEvent>
#include <QHBoxLayout>

namespace {

QList<ChoiceCapsule::Choice> tabChoices() {
    QList<ChoiceCapsule::Choice> choices;
    for (const NavTab tab : kAllNavTabs) choices.append({title(tab), symbol(tab)});
    return choices;
}

// Chips are added in the order of kAllNavTabs, so that list must follow the enum's values from 0,
// or indexes would name the wrong tab.
int indexOf(NavTab tab) { return static_cast<int>(tab); }

}  // namespace

TopTabBar::TopTabBar(NavTab tab, QWidget* parent) : QWidget(parent), tab_(tab) {
    setAttribute(Qt::WA_TranslucentBackground);
    GlassSurface* capsule = GlassSurface::capsule(false);
    auto* row = new QHBoxLayout(capsule);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);

    // The icon is padded 8 points before it and 2 after.
    icon_ = new AppIconButton(18, 4.5, QSize(28, 18), QMargins(8, 0, 2, 0));
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    connect(icon_, &AppIconButton::clicked, this, [this] {
        BrandMenu::show(icon_->markFrame(), false, [this](BrandMenuAction action) { Q_EMIT brandMenuActionChosen(action); },
                        this);
    });

    tabs_ = new ChoiceCapsule(tabChoices(), CapsuleButton::Size::topTab, ChoiceCapsule::Fit::hugging,
                              ChoiceCapsule::Look::onGlass);
    tabs_->setTitleOnlyWhenLit(true);
    // The tabs slide on the navigation's own spring, softer than a choice's.
    tabs_->setSlideTiming(Timing::spring(0.32, 0.78));
    for (const NavTab each : kAllNavTabs) {
        CapsuleButton* chip = button(each);
        chip->setObjectName(toRaw(each));
        chip->setAccessibleName(title(each));
        chip->setFocusPolicy(Qt::NoFocus);
    }
    tabs_->setSelected(indexOf(tab_));
    row->addWidget(tabs_, 0, Qt::AlignVCenter);
    connect(tabs_, &ChoiceCapsule::chosen, this, [this](int index) {
        const NavTab chosen = kAllNavTabs.at(static_cast<std::size_t>(index));
        // The state is updated before the signal, so listeners find the new tab already in place.
        setTab(chosen);
        Q_EMIT tabChosen(chosen);
    });

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassGroup(8, capsule));
    // Ties the bar's size to its size hint, so it grows and shrinks with the chips.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

CapsuleButton* TopTabBar::button(NavTab tab) const { return tabs_->chips().at(indexOf(tab)); }

void TopTabBar::setTab(NavTab tab) {
    tab_ = tab;
    tabs_->setSelected(indexOf(tab));
}

void TopTabBar::placeIn(const QRect& area) {
    area_ = area;
    reposition();
}

QPoint TopTabBar::placeFor(QSize size) const {
    // In an area 1000 wide starting at 0, a bar 300 wide goes to x 350.
    return {area_.x() + (area_.width() - size.width()) / 2, area_.y() + kTopInset};
}

void TopTabBar::reposition() {
    // Pending layout changes are applied first, otherwise the size hint could be out of date.
    if (layout()) layout()->activate();
    const QSize size = sizeHint();
    resize(size);
    if (area_.isValid()) move(placeFor(size));
}

bool TopTabBar::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The chosen tab showing its title changes the bar's width; it stays
    // centred.
    if (area_.isValid() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        const QSize size = sizeHint();
        // Resizing in reposition() sends another Resize event; this test ends the cycle once size
        // and place are both right.
        if (size != this->size() || pos() != placeFor(size)) reposition();
    }
    return handled;
}
