/*
 * Puts tabs in place of the capsule's chip indices, in both directions. A click only emits
 * tabChosen; tab_ changes in setTab(), which the listener has to call for tab() to follow.
 */
#include "settings/settings_tab_bar.h"

namespace {

QList<ChoiceCapsule::Choice> tabChoices() {
    QList<ChoiceCapsule::Choice> choices;
    for (const SettingsTab tab : kAllSettingsTabs) choices.append({toRaw(tab), symbolName(tab)});
    return choices;
}

// Holds because kAllSettingsTabs, which orders the chips, lists the tabs in enum order: access is
// 3 in both. Change the two together.
int indexOf(SettingsTab tab) { return static_cast<int>(tab); }

}  // namespace

SettingsTabBar::SettingsTabBar(SettingsTab tab, QWidget* parent)
    : ChoiceCapsule(tabChoices(), CapsuleButton::Size::tab, Fit::filling, parent), tab_(tab) {
    setObjectName(QStringLiteral("settingsTabBar"));
    for (CapsuleButton* chip : chips()) chip->setObjectName(QStringLiteral("settingsTabButton"));
    setSelected(indexOf(tab));
    connect(this, &ChoiceCapsule::chosen, this, [this](int index) {
        Q_EMIT tabChosen(kAllSettingsTabs.at(static_cast<std::size_t>(index)));
    });
}

void SettingsTabBar::setTab(SettingsTab tab) {
    tab_ = tab;
    setSelected(indexOf(tab));
}

QList<QAbstractButton*> SettingsTabBar::buttons() const {
    QList<QAbstractButton*> all;
    for (CapsuleButton* chip : chips()) all.append(chip);
    return all;
}

QAbstractButton* SettingsTabBar::button(SettingsTab tab) const { return chips().at(indexOf(tab)); }
