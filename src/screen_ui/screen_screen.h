#pragma once

#include "core/gallery_item.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppCommands;
class AppPreferences;
class CapsuleButton;
class DesktopHygiene;
class Gallery;
class OrluneState;
class PhotoLibrary;
class PlainRowButton;
class ProfileStore;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class RecordGlyph;
class RegionPicking;
class ScreenCaptureService;
class ScreenOptions;
class ScreenRecorder;
class ScreenTabController;
class ChoiceCapsule;
class ThumbnailCache;

// The screen tab: what to record (the whole screen, one window, a region),
// the start/stop and region rows, the recording-saved card, the status line,
// and the recording and screenshot options. Made while the tab is selected;
// its state (message, card, sheet, region picker) goes with it.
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
        AppCommands& commands;
        DesktopHygiene& hygiene;
        ScreenCaptureService& capture;
    };

    // What the tab needs from its neighbours, handed in by the shell.
    struct Hooks {
        // The shortcut texts of "start or stop recording" and "record a region".
        std::function<QString()> toggleHint;
        std::function<QString()> regionHint;
        // The editor sheet on a capture, and the keyboard-shortcuts sheet.
        std::function<QDialog*(const GalleryItem&, QWidget* parent)> editor;
        std::function<QDialog*(QWidget* parent)> shortcuts;
        // Refreshes the gallery, then writes the widget snapshot.
        std::function<void()> publish;
        // Whether the tray shows our item now (the recording indicator is
        // there to point at); empty: it does not. Never the toolkit's own
        // tray query, which settles for good where items go.
        std::function<bool()> trayShown;
        // Makes the region picker; the shell always gives it.
        std::function<std::unique_ptr<RegionPicking>()> picker;
        // The folder chooser uses the desktop's own dialog.
        bool nativeDialogs = true;
    };

    ScreenScreen(const Models& models, Hooks hooks, QWidget* parent = nullptr);
    ~ScreenScreen() override;

    ScreenTabController& controller() const { return *controller_; }
    DesktopHygiene& hygiene() const { return models_.hygiene; }
    // The sheet on show, if any.
    QDialog* sheetDialog() const { return sheet_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // Reads the shortcut badges again (a combination changed, or the desktop
    // took or refused its keys); an empty one is hidden.
    void refreshHints();

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildPage();
    // Puts a built page in the scrolling area, the backdrop showing through it.
    void showPage(QWidget* page);
    void refreshAll();
    QWidget* buildPermissionCard();
    QWidget* buildSources();
    QWidget* buildRecordSection();

    void rebuildDisplays();
    void rebuildWindows();
    void rebuildCard();
    void refreshPermission();
    void refreshTarget();
    void refreshRecording();
    void refreshMessage();
    void showSheet();

    Models models_;
    Hooks hooks_;
    std::unique_ptr<ScreenTabController> controller_;

    QScrollArea* scroll_ = nullptr;
    QWidget* permissionCard_ = nullptr;
    QWidget* sources_ = nullptr;
    QWidget* record_ = nullptr;
    ScreenOptions* options_ = nullptr;
    ChoiceCapsule* targetSwitch_ = nullptr;
    QWidget* displayList_ = nullptr;
    QLabel* displaysEmpty_ = nullptr;
    QWidget* displayPanel_ = nullptr;
    QWidget* windowList_ = nullptr;
    QLabel* windowsEmpty_ = nullptr;
    QWidget* windowScroll_ = nullptr;
    QWidget* windowPanel_ = nullptr;
    QLabel* windowNote_ = nullptr;
    PlainRowButton* recordRow_ = nullptr;
    RecordGlyph* glyph_ = nullptr;
    QLabel* recordTitle_ = nullptr;
    QLabel* recordSubtitle_ = nullptr;
    QWidget* clock_ = nullptr;
    QLabel* clockText_ = nullptr;
    QWidget* toggleHint_ = nullptr;
    QWidget* regionHint_ = nullptr;
    PlainRowButton* regionRow_ = nullptr;
    QVBoxLayout* cardSlot_ = nullptr;
    QWidget* card_ = nullptr;
    QLabel* message_ = nullptr;
    QPointer<QDialog> sheet_;
    bool rebuildPending_ = false;
};
