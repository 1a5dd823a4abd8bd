#pragma once

#include "core/captured_asset.h"
#include "core/gallery_item.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class AppCommands;
class AppPreferences;
class DesktopHygiene;
class Gallery;
class OrluneState;
class PhotoLibrary;
class ProfileStore;
class RegionPicking;
class ScreenRecorder;
class ThumbnailCache;

// The screen tab's state and its recording flows, apart from any widget: the
// status message, the recording-saved card with its 7 s timer, the sheet on
// show, the tab's own region picker, and starting and stopping recordings.
// Made with the tab and gone with it, so a tab opened again starts with no
// message and no card. Main thread.
class ScreenTabController : public QObject {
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
        DesktopHygiene& hygiene;
    };

    // What is shown over the tab.
    struct Sheet {
        enum class Kind { editor, shortcuts };
        Kind kind = Kind::shortcuts;
        GalleryItem item;  // the editor's capture
        friend bool operator==(const Sheet&, const Sheet&) = default;
    };

    // How long the recording-saved card stays, in seconds.
    static constexpr double kCardSeconds = 7;
    // The wait after a region pick, so that its overlays have left the screen
    // before the first frame is taken.
    static constexpr double kAfterPickSeconds = 0.12;

    // Hands the recorder the recording folder now and whenever it changes.
    ScreenTabController(const Models& models, std::unique_ptr<RegionPicking> picker, QObject* parent = nullptr);
    ~ScreenTabController() override;

    const std::optional<QString>& message() const { return message_; }
    const std::optional<GalleryItem>& justRecorded() const { return justRecorded_; }
    const std::optional<Sheet>& sheet() const { return sheet_; }
    bool isCardTimerRunning() const { return cardTimer_.isActive(); }
    // A start or stop is under way.
    bool isBusy() const { return busy_; }
    RegionPicking& regionPicker() const { return *picker_; }

    // Stops the running recording, or starts one. A press while an earlier
    // start or stop is still under way is ignored; one while a finished
    // recording is being saved (which may wait for the user to answer the
    // Photos question) is held and acts once the save is done.
    void toggle();
    // Stops the running recording, or lets the user draw a region and
    // records it; held as a press of toggle() is.
    void recordRegion();
    // A press is held until the recording being saved is stored.
    bool hasHeldRequest() const { return held_.has_value(); }
    // "orlune.toggleRecording" and "orlune.recordRegion" act for as long as
    // this controller lives.
    void observeCommands(AppCommands& commands);

    // The card's close button.
    void closeCard();
    // The card's "Edit".
    void editJustRecorded();
    void showShortcuts();
    void dismissSheet();
    // The "Hide desktop icons" switch: stores the setting and hides or
    // restores the icons at once.
    void setHidesDesktopIcons(bool hides);

Q_SIGNALS:
    // A recording was stored and counted: the shell refreshes the gallery and the widget snapshot.
    void recordingStored();
    void messageChanged(const std::optional<QString>& message);
    void justRecordedChanged(const std::optional<GalleryItem>& item);
    void sheetChanged(const std::optional<Sheet>& sheet);
    void busyChanged(bool busy);

private:
    enum class Request { toggle, recordRegion };

    void start();
    void stop();
    // Keeps a press that came while a recording is being saved; says why it
    // waits when the save waits for the Photos question.
    void hold(Request request);
    // Runs the held press, on a later turn of the event loop.
    void releaseHeld();
    // Saves, counts and shows a finished movie; `prefix` goes before the
    // destination sentence.
    void finish(const CapturedAsset& movie, const QString& prefix);
    void showCard(const CapturedAsset& movie);
    void setMessage(std::optional<QString> message);
    void setJustRecorded(std::optional<GalleryItem> item);
    void setSheet(std::optional<Sheet> sheet);
    void setBusy(bool busy);

    Models models_;
    std::unique_ptr<RegionPicking> picker_;
    std::optional<QString> message_;
    std::optional<GalleryItem> justRecorded_;
    std::optional<Sheet> sheet_;
    QTimer cardTimer_;
    bool busy_ = false;
    bool saving_ = false;  // a finished recording is being saved, counted and listed
    QString savingNote_;   // what that save says before where the movie went (empty, or ending in a space)
    std::optional<Request> held_;
    bool startKeepsMessage_ = false;  // set only while a held press runs
};
