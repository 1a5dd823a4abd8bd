#pragma once

#include "core/menu_bar_icon.h"

#include <QImage>
#include <QWidget>

class AppCommands;
class AppPreferences;
class FacingButton;
class QComboBox;
class QLabel;
class SettingsRow;

// The Tray tab's card: the switch that shows the tray item and, only while
// it is on, what closing the window does, the glyph and which way it faces,
// and whether it moves. Every control writes its setting at once; those that
// change how the item looks then post "orlune.menuBarIconChanged" once, so
// the tray item redraws. Without a tray host a footnote says why the item
// does not show.
class TraySection : public QWidget {
    Q_OBJECT

public:
    // `trayHostPresent`: whether the desktop shows tray icons at all.
    TraySection(AppPreferences& preferences, AppCommands& commands, bool trayHostPresent, QWidget* parent = nullptr);

    // The glyph's label in the picker ("Bench press" for the lifter).
    static QString glyphLabel(MenuBarIcon icon);
    // Whether the glyph has a way to face, so the facing button shows.
    static bool canTurn(MenuBarIcon icon);
    // The glyph's first right-facing frame; null when its file is missing.
    static QImage preview(MenuBarIcon icon);

    // The rows shown now, top to bottom.
    QList<SettingsRow*> visibleRows() const;
    SettingsRow* row(const QString& title) const;
    QWidget* iconRow() const { return iconRow_; }
    FacingButton* facingButton() const { return facing_; }
    QComboBox* glyphPicker() const { return glyphs_; }
    // Shown while no tray host runs.
    QLabel* hostNote() const { return hostNote_; }
    // A tray host came or went while the tab shows.
    void setTrayHostPresent(bool present);

private:
    QWidget* buildIconRow();
    void refresh();
    void iconChanged();

    AppPreferences& preferences_;
    AppCommands& commands_;
    QList<SettingsRow*> rows_;
    QWidget* details_ = nullptr;
    QWidget* iconRow_ = nullptr;
    FacingButton* facing_ = nullptr;
    QComboBox* glyphs_ = nullptr;
    QLabel* hostNote_ = nullptr;
};
