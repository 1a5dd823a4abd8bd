#pragma once

#include "ui/controls/capsule_button.h"

class OrluneState;
class QMenu;

// The file-format menu of the top strip: the format in force, upper-cased, in
// the accent on a glass capsule with a chevron after it; pressed, its menu
// lists the current mode's formats with a check at the one in force, and
// choosing one writes it into the state.
class FormatMenuButton : public CapsuleButton {
    Q_OBJECT

public:
    explicit FormatMenuButton(OrluneState& state, QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    // Rebuilds the menu's entries for the state as it is now.
    void refreshMenu();

private:
    void relabel();
    void openMenu();

    OrluneState& state_;
    QMenu* menu_;
};
