/*
 * Takes a recording from a press to a stored movie. toggle() and recordRegion() lead to start() or
 * stop(), whose results come back in callbacks. A movie ended by the user or by the recorder
 * itself goes through finish(), which saves it, counts it, refreshes the gallery and shows the
 * card. busy_ covers start, stop and save, and saving_ marks the save alone, during which a press
 * is kept in held_ instead of dropped. The message, card, sheet and busy state change through the
 * small setters at the end, each tied to its change signal.
 */
#include "screen_ui/screen_tab_controller.h"

#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "core/time_scale.h"
#include "core/when_ready.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "library/thumbnail_cache.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "screen/region_picking.h"
#include "screen/screen_recorder.h"
#include "screen_ui/desktop_hygiene.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <utility>

Q_LOGGING_CATEGORY(lcScreenTab, "com.renholt.tamsel.screen.tab")

ScreenTabController::ScreenTabController(const Models& models, std::unique_ptr<RegionPicking> picker,
                                         QObject* parent)
    : QObject(parent), models_(models), picker_(std::move(picker)) {
    cardTimer_.setSingleShot(true);
    // A coarse timer may fire a little early; the card keeps its full time.
    cardTimer_.setTimerType(Qt::PreciseTimer);
    connect(&cardTimer_, &QTimer::timeout, this, [this] { setJustRecorded(std::nullopt); });

    ScreenRecorder& recorder = models_.recorder;
    // The signal below reports later changes only, so the present folder has to be handed over
    // here once.
    recorder.recordingDirectory = models_.preferences.recordingDirectory();
    connect(&models_.preferences, &AppPreferences::recordingPathChanged, this,
            [this] { models_.recorder.recordingDirectory = models_.preferences.recordingDirectory(); });
    // The recorder ended without stop() being called, so this handler and the next do what the
    // callback in stop() does: restore the desktop first, then save what was kept.
    connect(&recorder, &ScreenRecorder::stoppedByItself, this,
            [this](const QString&, const std::optional<CapturedAsset>& movie) {
                models_.hygiene.restoreAll();
                const QString stopped = QStringLiteral("The recording stopped by itself.");
                if (movie) {
                    // finish() puts its prefix directly before the destination sentence, so the
                    // space belongs to the prefix: "The recording stopped by itself. " and "Saved
                    // to Photos" join into one line.
                    finish(*movie, stopped + QLatin1Char(' '));
                } else {
                    setMessage(stopped);
                }
            });
    connect(&recorder, &ScreenRecorder::cutShort, this,
            [this](const ScreenRecorderError& why, const std::optional<CapturedAsset>& movie) {
                models_.hygiene.restoreAll();
                // What happened and how much was kept comes first; where it went follows.
                if (movie) {
                    finish(*movie, why.errorDescription() + QLatin1Char(' '));
                } else {
                    setMessage(why.errorDescription());
                }
            });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Displays can change while another application is in front, so the list is read again on
        // each return to this one. The call after this block gives the first list without waiting
        // for such a return.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) models_.recorder.refreshDisplays();
        });
    }
    recorder.refreshDisplays();
}

// Defined here because the header only forward-declares RegionPicking, and destroying the
// unique_ptr needs the complete type.
ScreenTabController::~ScreenTabController() = default;

void ScreenTabController::observeCommands(AppCommands& commands) {
    assertMainThread();
    commands.observe(AppNotification::orluneToggleRecording, this, [this] { toggle(); });
    commands.observe(AppNotification::orluneRecordRegion, this, [this] { recordRegion(); });
    commands.observe(AppNotification::orluneRecordWindow, this, [this] {
        // Unlike the other two commands, this one never stops a recording. The target is set
        // before toggle(), because a held press remembers only "toggle" and not which target was
        // asked for.
        if (models_.recorder.isRecording()) return;
        models_.recorder.setTarget(ScreenRecorder::Target::window);
        toggle();
    });
}

void ScreenTabController::toggle() {
    assertMainThread();
    // finish() sets busy_ and saving_ together, so busy_ without saving_ means a start or stop is
    // still waiting for its result.
    if (busy_) {
        if (saving_) hold(Request::toggle);
        return;
    }
    if (models_.recorder.isRecording()) {
        stop();
    } else {
        start();
    }
}

// The desktop and the format are prepared before the recorder is asked to start, and the outcome
// arrives later. The two flags must therefore be read before anything is hidden and carried into
// the callback. With icons already hidden by the switch and notifications not yet silenced, a
// failed start restores the notifications only.
void ScreenTabController::start() {
    DesktopHygiene& hygiene = models_.hygiene;
    // A failed start undoes only what this start changed: a hide made earlier
    // by the options switch stays.
    const bool iconsWereHidden = hygiene.keepsIconsHidden();
    const bool wasSilenced = hygiene.keepsQuiet();
    if (models_.preferences.hidesDesktopIcons()) hygiene.hideDesktopIcons();
    if (models_.preferences.silencesDuringRecording()) hygiene.silenceNotifications();
    models_.recorder.format = models_.state.videoFormat();
    // A start that was held while the last recording was saved keeps what the
    // save said: the user was waiting and has not read it yet.
    const bool keepsMessage = startKeepsMessage_;

    setBusy(true);
    whenFinished(models_.recorder.start(), this,
                 [this, iconsWereHidden, wasSilenced,
                  keepsMessage](const QFuture<std::expected<void, ScreenRecorderError>>& done) {
                     setBusy(false);
                     // A cancelled future finishes without a result, and reading one from it is
                     // not allowed, so the count is tested first and an error stands in.
                     const std::expected<void, ScreenRecorderError> result =
                         done.resultCount() > 0 ? done.result()
                                                : std::unexpected(ScreenRecorderError::platform(
                                                      QStringLiteral("The recording could not be started.")));
                     if (result) {
                         if (!keepsMessage) setMessage(std::nullopt);
                         return;
                     }
                     if (!iconsWereHidden) models_.hygiene.restoreDesktopIcons();
                     if (!wasSilenced) models_.hygiene.restoreNotifications();
                     setMessage(result.error().errorDescription());
                 });
}

void ScreenTabController::stop() {
    setBusy(true);
    using Stopped = std::expected<ScreenRecorder::SavedRecording, ScreenRecorderError>;
    whenFinished(models_.recorder.stop(), this, [this](const QFuture<Stopped>& done) {
        const Stopped result = done.resultCount() > 0 ? done.result()
                                                      : std::unexpected(ScreenRecorderError::platform(
                                                            QStringLiteral("The recording could not be stopped.")));
        // Without a movie there is nothing to save, so busy_ ends here. On success it stays set
        // into finish(), leaving no gap in which a press could start a new recording before the
        // save.
        if (!result) {
            setBusy(false);
            setMessage(result.error().errorDescription());
            return;
        }
        models_.hygiene.restoreAll();
        // A movie kept in spite of trouble is saved and counted like any
        // other; the trouble is said beside it.
        finish(result->movie, result->warning ? result->warning->errorDescription() + QLatin1Char(' ') : QString());
    });
}

void ScreenTabController::finish(const CapturedAsset& movie, const QString& prefix) {
    // Already set when coming from stop(), but the handlers of the recorder's own endings do not
    // set it.
    setBusy(true);
    saving_ = true;
    // What happened to the recording is said at once: the save may wait for
    // the answer to the Photos question, and the note must not wait with it.
    savingNote_ = prefix;
    if (!prefix.isEmpty()) setMessage(prefix.trimmed());
    whenFinished(models_.library.save(movie), this, [this, movie, prefix](const QFuture<PhotoLibrary::Destination>& done) {
        const bool saved = done.resultCount() > 0 && done.result() != PhotoLibrary::Destination::unknown();
        const bool toPhotos = done.resultCount() > 0 && done.result() == PhotoLibrary::Destination::photosLibrary();
        // The first movie kept in the fallback folder says where that is, once.
        const std::optional<QString> fallback = saved ? models_.library.fallbackNotice(movie.url) : std::nullopt;
        // The optional holds a copy of the profile, so the new count takes effect only once
        // update() hands it back.
        if (std::optional<Profile> profile = models_.profiles.current()) {
            profile->stats.videoCount += 1;
            profile->stats.lastCapture = QDateTime::currentDateTime();
            models_.profiles.update(*profile);
        }
        Q_EMIT recordingStored();
        // showCard() looks the movie up in the gallery's items, so the refresh has to finish
        // first. Presses are still held until then.
        whenFinished(models_.gallery.refresh(), this, [this, movie, prefix, toPhotos, fallback](const QFuture<void>&) {
            // Both flags are cleared before releaseHeld(), since a held press that met them still
            // set would be held again or dropped.
            saving_ = false;
            savingNote_.clear();
            setBusy(false);
            setMessage(prefix + (fallback   ? *fallback
                                 : toPhotos ? QStringLiteral("Saved to Photos")
                                            : QStringLiteral("Saved to your captures folder")));
            showCard(movie);
            releaseHeld();
        });
    });
}

void ScreenTabController::hold(Request request) {
    // One press is kept: more presses while it waits ask for the same thing.
    const bool first = !held_;
    // The last press wins: toggle followed by recordRegion leaves recordRegion to run.
    held_ = request;
    if (!first) return;
    const bool asking = models_.library.isAskingForAccess();
    qCInfo(lcScreenTab).noquote() << "Recording request held until the finished recording is saved"
                                  << (asking ? QStringLiteral("(the Photos question is open)") : QString());
    // With no question open the save is not waiting for the user, so the press waits without a
    // message.
    if (!asking) return;
    // The note of the recording being saved stays in front: it is still news.
    setMessage(savingNote_ + (request == Request::toggle
                                  ? QStringLiteral("The new recording starts once the Photos question is answered.")
                                  : QStringLiteral("You can draw the region once the Photos question is answered.")));
}

void ScreenTabController::releaseHeld() {
    // Emptied before the request runs, so a press made from then on counts as a new one.
    const std::optional<Request> request = std::exchange(held_, std::nullopt);
    if (!request) return;
    // The timer lets the callback in finish() return first, and having this as its context drops
    // the request if the controller is destroyed meanwhile.
    QTimer::singleShot(0, this, [this, request = *request] {
        if (request == Request::toggle) {
            // Needed only during the call: start() copies the flag for its callback before
            // toggle() returns, so resetting it at once loses nothing.
            startKeepsMessage_ = true;
            toggle();
            startKeepsMessage_ = false;
        } else {
            recordRegion();
        }
    });
}

void ScreenTabController::showCard(const CapturedAsset& movie) {
    std::optional<GalleryItem> item;
    for (const GalleryItem& listed : models_.gallery.items()) {
        if (listed.url == movie.url) {
            item = listed;
            break;
        }
    }
    // A movie the gallery does not list (a recording folder outside its
    // folders, a scan that lost a race) is still the movie just saved: the
    // card never shows another capture under "Recording saved".
    if (!item) {
        const QFileInfo file(movie.url);
        // With neither a gallery entry nor a file on disk there is no card, and one already on
        // show keeps its timer.
        if (!file.isFile()) return;
        item = GalleryItem{file.absoluteFilePath(), file.lastModified(), true, file.size()};
    }
    // Done before the card is announced, so that the card is not drawn from a thumbnail kept
    // earlier under the same path.
    models_.thumbnails.forget(item->url);
    setJustRecorded(item);
    // Starting a running timer restarts it, so a second movie gets the full time and not the rest
    // of the first card's.
    cardTimer_.start(TimeScale::milliseconds(kCardSeconds));
}

void ScreenTabController::recordRegion() {
    assertMainThread();
    if (busy_) {
        if (saving_) hold(Request::recordRegion);
        return;
    }
    // busy_ was just found false, so toggle() goes straight to stop() here.
    if (models_.recorder.isRecording()) {
        toggle();
        return;
    }
    picker_->pick(false, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Record")),
                  [self = QPointer<ScreenTabController>(this)](std::optional<RegionPicking::Selection> selection) {
                      // The pick can end after the controller is gone, hence the guarded pointer.
                      // An empty selection starts nothing.
                      if (!self || !selection) return;
                      // With self as context the timer never fires after the controller is
                      // destroyed, so the inner function needs no check of its own.
                      QTimer::singleShot(TimeScale::milliseconds(kAfterPickSeconds), self,
                                         [self, rect = selection->rect, display = selection->displayID] {
                                             // The region goes to the recorder first, because
                                             // start() passes no target.
                                             self->models_.recorder.recordRegionOnce(rect, display);
                                             self->toggle();
                                         });
                  });
}

void ScreenTabController::closeCard() {
    assertMainThread();
    // Otherwise isCardTimerRunning() would still report true with no card on show.
    cardTimer_.stop();
    setJustRecorded(std::nullopt);
}

void ScreenTabController::editJustRecorded() {
    assertMainThread();
    // The sheet takes its own copy of the item, so the editor's capture remains when the timer
    // clears the card.
    if (justRecorded_) setSheet(Sheet{Sheet::Kind::editor, *justRecorded_});
}

void ScreenTabController::showShortcuts() {
    assertMainThread();
    setSheet(Sheet{Sheet::Kind::shortcuts, {}});
}

void ScreenTabController::dismissSheet() {
    assertMainThread();
    setSheet(std::nullopt);
}

void ScreenTabController::setHidesDesktopIcons(bool hides) {
    assertMainThread();
    // start() reads this stored setting too. Icons hidden here are already hidden by then, so a
    // failed start leaves them so.
    models_.preferences.setHidesDesktopIcons(hides);
    if (hides) {
        models_.hygiene.hideDesktopIcons();
    } else {
        models_.hygiene.restoreDesktopIcons();
    }
}

void ScreenTabController::setMessage(std::optional<QString> message) {
    setField(this, message_, std::move(message), &ScreenTabController::messageChanged);
}

void ScreenTabController::setJustRecorded(std::optional<GalleryItem> item) {
    setField(this, justRecorded_, std::move(item), &ScreenTabController::justRecordedChanged);
}

void ScreenTabController::setSheet(std::optional<Sheet> sheet) {
    setField(this, sheet_, std::move(sheet), &ScreenTabController::sheetChanged);
}

void ScreenTabController::setBusy(bool busy) { setField(this, busy_, busy, &ScreenTabController::busyChanged); }
