/*
 * Claims bare Space and Escape for text widgets by accepting Qt's ShortcutOverride event, which
 * comes before a shortcut fires; other events pass through unchanged.
 */
#include "app/text_field_shortcut_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

bool TextFieldShortcutGuard::isTextInput(const QObject* object) {
    if (qobject_cast<const QLineEdit*>(object) || qobject_cast<const QAbstractSpinBox*>(object)) return true;
    // A read-only editor takes no typing, so those keys stay shortcuts there.
    if (const auto* text = qobject_cast<const QTextEdit*>(object)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(object)) return !plain->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(object)) return combo->isEditable();
    return false;
}

bool TextFieldShortcutGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && isTextInput(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Space, for example, is not bare and can still fire a shortcut.
        const bool bare = key->modifiers() == Qt::NoModifier;
        if (bare && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Escape)) {
            // Accepting the override delivers the key to the field as a key press.
            key->accept();
            // Ends the event here, so the field's own handler cannot undo the acceptance.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
