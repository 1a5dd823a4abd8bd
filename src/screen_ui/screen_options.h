#pragma once

#include <QWidget>

#include <functional>

class AppPreferences;
class QComboBox;
class QLabel;
class ScreenRecorder;
class ScreenTabController;

// The screen tab's options under its recording panel: the recording
// switches, the keyboard-shortcuts card and the screenshot settings with
// their two folders. The switches write the recorder's own choices and the
// stored settings; hiding the desktop's icons and the shortcuts sheet go
// through the tab's controller. Made with the tab's page and gone with it.
class ScreenOptions : public QWidget {
    Q_OBJECT

public:
    struct Models {
        ScreenTabController& controller;
        ScreenRecorder& recorder;
        AppPreferences& preferences;
    };
    struct Options {
        // Whether the desktop lets us hide its icons; the switch is dimmed otherwise.
        bool canHideIcons = true;
        // The folder chooser uses the desktop's own dialog.
        bool nativeDialogs = true;
    };

    ScreenOptions(const Models& models, Options options, QWidget* parent = nullptr);

    // While a recording runs its switches are dimmed and locked.
    void setRecording(bool recording);

private:
    QWidget* buildRecordingOptions();
    QWidget* buildShortcutsCard();
    QWidget* buildScreenshotCard();
    QWidget* toggleRow(const QString& title, const QString& subtitle, bool on, std::function<void(bool)> changed,
                       const QString& name);
    QWidget* folderRow(const QString& title, bool recordings);
    void chooseFolder(const QString& title, bool recordings);
    void refreshFolders();
    void refreshDwell();

    Models models_;
    Options options_;
    QWidget* recordingOptions_ = nullptr;
    QComboBox* dwell_ = nullptr;
    QLabel* dwellSubtitle_ = nullptr;
    struct FolderRow {
        QLabel* path = nullptr;
        QWidget* reset = nullptr;
    };
    FolderRow screenshotFolder_;
    FolderRow recordingFolder_;
};
