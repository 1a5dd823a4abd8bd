#pragma once

#include <QDialog>
#include <QList>

class CapsuleButton;
class Hotkeys;
class QLabel;
class QScrollArea;
class ShortcutRow;

// The keyboard-shortcuts sheet: the in-app menu shortcuts, read-only, then
// the eight system-wide shortcuts, each in a row whose field records a new
// combination; every change registers the shortcuts again. Only its Done
// button closes it.
class ShortcutsSheet : public QDialog {
    Q_OBJECT

public:
    // The in-app menu shortcuts it lists, in order: (label, keys).
    static QList<std::pair<QString, QString>> menuShortcuts();
    // The line under each system-wide shortcut's title, in action order.
    static QStringList subtitles();

    static constexpr int kWidth = 420;
    static constexpr int kMaximumListHeight = 380;

    explicit ShortcutsSheet(Hotkeys& hotkeys, QWidget* parent = nullptr);

    QScrollArea* list() const { return scroll_; }
    QLabel* offNote() const { return offNote_; }
    // The commands to bind in the desktop's own keyboard settings, shown
    // while the session lets no client take the desktop's keys.
    QWidget* desktopCommands() const { return desktopCommands_; }
    const QList<ShortcutRow*>& rows() const { return rows_; }
    CapsuleButton* doneButton() const { return done_; }

public Q_SLOTS:
    // Only Done closes the sheet: Escape and the window's own close do not.
    void reject() override {}

protected:
    // Paints the rounded panels and the dividers.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitList();
    QWidget* makeDesktopCommands();
    // The off note, or the commands to bind where the desktop binds keys.
    void showNotes();

    Hotkeys& hotkeys_;
    QLabel* badge_;
    QScrollArea* scroll_;
    QWidget* content_;
    QLabel* offNote_;
    QWidget* desktopCommands_;
    QList<ShortcutRow*> rows_;
    CapsuleButton* done_;
};
