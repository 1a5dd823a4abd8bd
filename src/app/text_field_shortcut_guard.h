#pragma once

#include <QObject>

// Keeps bare Space and Escape for the text field that has the focus: while
// one is being edited, those keys go to it instead of firing a menu shortcut.
class TextFieldShortcutGuard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether a widget takes typed text (line edits, text editors, spin
    // boxes, editable combo boxes).
    static bool isTextInput(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
