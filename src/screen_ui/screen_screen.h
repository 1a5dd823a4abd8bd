#pragma once

#include <QWidget>

class AppPreferences;
class DesktopHygiene;
class Gallery;
class Hotkeys;
class OrluneState;
class PhotoLibrary;
class ProfileStore;
class RegionPicker;
class ScreenCaptureService;
class ScreenRecorder;
class ThumbnailCache;

// The screen tab: screen capture with its targets, settings and actions.
class ScreenScreen : public QWidget {
    Q_OBJECT

public:
    struct Models {
        ScreenRecorder& recorder;
        Gallery& gallery;
        PhotoLibrary& library;
        OrluneState& state;
        ThumbnailCache& thumbnails;
        ProfileStore& profiles;
        AppPreferences& preferences;
        Hotkeys& hotkeys;
        ScreenCaptureService& capture;
    };

    explicit ScreenScreen(const Models& models, QWidget* parent = nullptr);

    RegionPicker& regionPicker() const { return *regionPicker_; }
    DesktopHygiene& hygiene() const { return *hygiene_; }

private:
    Models models_;
    RegionPicker* regionPicker_;
    DesktopHygiene* hygiene_;
};
