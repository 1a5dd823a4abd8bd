#pragma once

#include "core/hotkey_error.h"
#include "core/hotkeys.h"

#include <optional>

#include <QWidget>

class QLabel;
class ShortcutField;

// One system-wide shortcut in the shortcuts sheet: its title over a line of
// explanation, and the field that shows and records its combination. A
// combination the desktop refused is marked by a line saying why.
class ShortcutRow : public QWidget {
    Q_OBJECT

public:
    ShortcutRow(Hotkeys& hotkeys, Hotkeys::Action action, const QString& subtitle, QWidget* parent = nullptr);

    Hotkeys::Action action() const;
    QString title() const;
    QString subtitle() const;
    ShortcutField* field() const { return field_; }
    // Why the action's combination is not held; none hides the line.
    void setRefusal(const std::optional<HotkeyError>& refusal);
    // The line shown under the explanation; empty while nothing is refused.
    QString refusalText() const;
    // Why the action cannot be carried out in this session at all (a
    // window shot where no window can be picked); none hides the line.
    void setUnavailable(const std::optional<QString>& why);
    QString unavailableText() const;

Q_SIGNALS:
    // The row's field stored a new combination.
    void changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QLabel* title_;
    QLabel* subtitle_;
    QLabel* refusal_;
    QLabel* unavailable_;
    ShortcutField* field_;
};
