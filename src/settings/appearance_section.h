#pragma once

#include <QList>
#include <QWidget>

class AppCommands;
class AppPreferences;
class BackdropRow;
class ColourChoiceRow;
class ColourPanel;
class SettingsRow;

// The Look tab's appearance card: the theme ("appearance") and navigation
// ("navigationPlacement") chips, two hairlines, the backdrop tiles, then the
// accent and tray-runner rows side by side across a hairline. Every control
// stores at once; the window, the root view and the palette follow the
// settings on their own.
class AppearanceSection : public QWidget {
    Q_OBJECT

public:
    AppearanceSection(AppPreferences& preferences, ColourPanel& colours, AppCommands& commands,
                      QWidget* parent = nullptr);

    SettingsRow* themeRow() const { return theme_; }
    SettingsRow* navigationRow() const { return navigation_; }
    BackdropRow* backdropRow() const { return backdrop_; }
    ColourChoiceRow* accentRow() const { return accent_; }
    ColourChoiceRow* runnerTintRow() const { return runnerTint_; }

private:
    SettingsRow* theme_;
    SettingsRow* navigation_;
    BackdropRow* backdrop_;
    ColourChoiceRow* accent_;
    ColourChoiceRow* runnerTint_;
};
