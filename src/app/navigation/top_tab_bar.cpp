#include "app/navigation/top_tab_bar.h"

#include "app/navigation/app_icon_button.h"
#include "app/navigation/tab_button.h"
#include "ui/painting/glass_group.h"
#include "ui/painting/glass_surface.h"

#include <QEvent>
#include <QHBoxLayout>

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

    for (const NavTab each : kAllNavTabs) {
        auto* button = new TabButton(each, each == tab_);
        button->setObjectName(toRaw(each));
        row->addWidget(button, 0, Qt::AlignVCenter);
        connect(button, &TabButton::clicked, this, [this, each] {
            setTab(each);
            Q_EMIT tabChosen(each);
        });
        buttons_.push_back(button);
    }

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassGroup(8, capsule));
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

TabButton* TopTabBar::button(NavTab tab) const {
    for (TabButton* button : buttons_)
        if (button->tab() == tab) return button;
    return nullptr;
}

void TopTabBar::setTab(NavTab tab) {
    tab_ = tab;
    for (TabButton* button : buttons_) button->setSelected(button->tab() == tab);
}

void TopTabBar::placeIn(const QRect& area) {
    area_ = area;
    reposition();
}

QPoint TopTabBar::placeFor(QSize size) const {
    return {area_.x() + (area_.width() - size.width()) / 2, area_.y() + kTopInset};
}

void TopTabBar::reposition() {
    if (layout()) layout()->activate();
    const QSize size = sizeHint();
    resize(size);
    if (area_.isValid()) move(placeFor(size));
}

bool TopTabBar::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A tab button springing wider or narrower changes the bar's width; it
    // stays centred.
    if (area_.isValid() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        const QSize size = sizeHint();
        if (size != this->size() || pos() != placeFor(size)) reposition();
    }
    return handled;
}
