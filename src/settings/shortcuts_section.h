#pragma once

#include <QWidget>

class Hotkeys;
class QLabel;
class SettingsRow;

// The Shortcuts card: a switch for all the system-wide shortcuts, then each
// of the eight shortcuts with its combination (read-only; shown whether the
// shortcuts are on or off), and under the card the last registration problem
// or, while there is none, what the shortcuts are good for.
class ShortcutsSection : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutsSection(Hotkeys& hotkeys, QWidget* parent = nullptr);

    static QString defaultNote();

    // The switch row, then one row per shortcut in order.
    QList<SettingsRow*> rows() const { return rows_; }
    QLabel* note() const { return note_; }

private:
    void refresh();

    Hotkeys& hotkeys_;
    QList<SettingsRow*> rows_;
    QLabel* note_ = nullptr;
};
