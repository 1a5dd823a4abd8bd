#pragma once

#include "settings/settings_tab.h"
#include "ui/controls/choice_capsule.h"

#include <QList>
#include <QRectF>

class QAbstractButton;

// The settings screen's tab bar: one chip per tab, its symbol before its
// title, sharing the width of the kit's capsule of choices; the chosen tab is
// written in black on the accent capsule, which slides there when a tab is
// clicked.
class SettingsTabBar : public ChoiceCapsule {
    Q_OBJECT

public:
    explicit SettingsTabBar(SettingsTab tab, QWidget* parent = nullptr);

    SettingsTab tab() const { return tab_; }
    void setTab(SettingsTab tab);
    QList<QAbstractButton*> buttons() const;
    QAbstractButton* button(SettingsTab tab) const;
    // Where the accent capsule is drawn now.
    QRectF capsuleRect() const { return highlightRect(); }

Q_SIGNALS:
    void tabChosen(SettingsTab tab);

private:
    SettingsTab tab_;
};
