#pragma once

#include <QDialog>

class Hotkeys;

// The keyboard-shortcuts sheet: the eight system-wide shortcuts and the
// in-app menu shortcuts, read-only. It closes itself.
class ShortcutsSheet : public QDialog {
    Q_OBJECT

public:
    explicit ShortcutsSheet(Hotkeys& hotkeys, QWidget* parent = nullptr);

private:
    Hotkeys& hotkeys_;
};
