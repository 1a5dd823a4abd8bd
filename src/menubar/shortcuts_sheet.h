#pragma once

#include <QDialog>
#include <QList>

#include "core/hotkeys.h"

#include <functional>
#include <optional>

class CapsuleButton;
class Screenshot;
class QLabel;
class QScrollArea;
class ShortcutRow;

// The keyboard-shortcuts sheet: the in-app menu shortcuts, read-only, then
// the eight system-wide shortcuts, each in a row whose field records a new
// combination; every change registers the shortcuts again. Only its Done
// button, or its keys Escape and Return, close it.
class ShortcutsSheet : public QDialog {
    Q_OBJECT

public:
    // The in-app menu shortcuts it lists, in order: (label, keys).
    static QList<std::pair<QString, QString>> menuShortcuts();
    // The line under each system-wide shortcut's title, in action order.
    static QStringList subtitles();

    // The least width; the sheet widens to its widest row.
    static constexpr int kWidth = 420;
    static constexpr int kMargin = 20;
    static constexpr int kMaximumListHeight = 380;

    // Why an action cannot be carried out in this session; none where it can.
    using Unavailable = std::function<std::optional<QString>(Hotkeys::Action)>;
    // The actions `screenshot` cannot take here (a window shot where the
    // desktop lets no window be picked).
    static Unavailable unavailableIn(const Screenshot& screenshot);

    // Each action `unavailable` names is marked with its reason, in its row
    // and beside its command.
    explicit ShortcutsSheet(Hotkeys& hotkeys, QWidget* parent = nullptr, Unavailable unavailable = {});

    QScrollArea* list() const { return scroll_; }
    QLabel* offNote() const { return offNote_; }
    // The commands to bind in the desktop's own keyboard settings, shown
    // while the session lets no client take the desktop's keys.
    QWidget* desktopCommands() const { return desktopCommands_; }
    const QList<ShortcutRow*>& rows() const { return rows_; }
    CapsuleButton* doneButton() const { return done_; }

public Q_SLOTS:
    // No other control closes the sheet: the window's own close does not.
    void reject() override {}

protected:
    // Done's keys: Escape and Return close the sheet as Done does. While a
    // field records a combination it takes every key itself, Escape too.
    void keyPressEvent(QKeyEvent* event) override;
    // Paints the rounded panels and the dividers.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int fittingWidth() const;
    void fitList();
    QWidget* makeDesktopCommands();
    // The off note, or the commands to bind where the desktop binds keys.
    void showNotes();

    Hotkeys& hotkeys_;
    Unavailable unavailable_;
    QLabel* badge_;
    QScrollArea* scroll_;
    QWidget* content_;
    QLabel* offNote_;
    QWidget* desktopCommands_;
    QList<ShortcutRow*> rows_;
    CapsuleButton* done_;
};
