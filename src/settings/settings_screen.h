#pragma once

#include <QWidget>

class AppPreferences;
class CaptureCore;
class ColourPanel;
class Hotkeys;
class OrluneState;
class PhotoLibrary;
class ProfileStore;
class UpdateCheck;

// The settings tab. Opens on its Look page.
class SettingsScreen : public QWidget {
    Q_OBJECT

public:
    struct Models {
        OrluneState& state;
        CaptureCore& capture;
        ProfileStore& profiles;
        PhotoLibrary& library;
        AppPreferences& preferences;
        UpdateCheck& updates;
        Hotkeys& hotkeys;
        // The application's one colour picker, for the custom colours.
        ColourPanel& colours;
    };

    explicit SettingsScreen(const Models& models, QWidget* parent = nullptr)
        : QWidget(parent), models_(models) {
        setObjectName(QStringLiteral("settingsScreen"));
    }

private:
    Models models_;
};
