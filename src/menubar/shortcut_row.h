#pragma once

#include "core/hotkeys.h"

#include <QWidget>

class QLabel;
class ShortcutField;

// One system-wide shortcut in the shortcuts sheet: its title over a line of
// explanation, and the field that shows and records its combination.
class ShortcutRow : public QWidget {
    Q_OBJECT

public:
    ShortcutRow(Hotkeys& hotkeys, Hotkeys::Action action, const QString& subtitle, QWidget* parent = nullptr);

    Hotkeys::Action action() const;
    QString title() const;
    QString subtitle() const;
    ShortcutField* field() const { return field_; }

Q_SIGNALS:
    // The row's field stored a new combination.
    void changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QLabel* title_;
    QLabel* subtitle_;
    ShortcutField* field_;
};
