#pragma once

#include "settings/settings_tab.h"

#include <QList>
#include <QRectF>
#include <QWidget>

class AnimatedValue;
class QAbstractButton;

// The settings screen's tab bar: one button per tab sharing the width of a
// recessed capsule, the chosen tab's title in black on an accent capsule
// that slides from the old tab to the new one.
class SettingsTabBar : public QWidget {
    Q_OBJECT

public:
    explicit SettingsTabBar(SettingsTab tab, QWidget* parent = nullptr);

    SettingsTab tab() const { return tab_; }
    // Moves the capsule to `tab` along `timing`'s spring.
    void setTab(SettingsTab tab);
    QList<QAbstractButton*> buttons() const { return buttons_; }
    QAbstractButton* button(SettingsTab tab) const;
    // Where the accent capsule is drawn now.
    QRectF capsuleRect() const;
    bool isSliding() const;

Q_SIGNALS:
    void tabChosen(SettingsTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsTab tab_;
    SettingsTab from_;
    AnimatedValue* slide_;
    QList<QAbstractButton*> buttons_;
};
