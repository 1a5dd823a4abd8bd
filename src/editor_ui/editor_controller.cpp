/*
 * Drives one editing session over a photo or a clip: it starts the engines' work, takes the
 * results back on the main thread and writes them into a shared EditorState. Opening and preview
 * results are delivered through the controller and stop with it, while saves and clean-ups hold
 * the state and finish without it. The state's working flag lets one save or clean-up run at a
 * time. Recipe changes made here are written quietly and followed by one preview request; changes
 * made elsewhere request theirs through the state's signal.
 */
#include "editor_ui/editor_controller.h"

#include "core/orlune_state.h"
#include "core/photo_format.h"
#include "core/time_scale.h"
#include "core/when_ready.h"
#include "editor_ui/editor_state.h"
#include "platform/system/observable_field.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A job's progress, reported on any thread, lands in the state on the main
// thread; the report keeps the state alive until it has landed.
EditorProgress progressInto(const std::shared_ptr<EditorState>& state) {
    return [state](double progress) {
        // Queued even for a report made on the main thread, so the state never changes in the
        // middle of the job's own call.
        QMetaObject::invokeMethod(
            state.get(), [state, progress] { state->setProgress(progress); }, Qt::QueuedConnection);
    };
}

// A job whose future ended without a result (cancelled, or its work threw).
EditorError unfinished(EditorError::Subject subject = EditorError::Subject::clip) {
    return EditorError::writeFailed(QStringLiteral("The job did not finish."), subject);
}

// What a failure says after "could not be opened:": the lower sentence when
// there is one.
QString reasonOf(const EditorError& error) {
    return error.detail().isEmpty() ? error.errorDescription() : error.detail();
}

template <typename T>
std::expected<T, EditorError> outcome(const QFuture<std::expected<T, EditorError>>& done,
                                      EditorError::Subject subject = EditorError::Subject::clip) {
    // The count is checked first because result() needs a result to return. A default-constructed
    // future has none either, which is how save and runCleanup report an engine that is not set.
    return done.resultCount() > 0 ? done.result() : std::unexpected(unfinished(subject));
}

}  // namespace

EditorController::EditorController(const GalleryItem& item, const OrluneState& app, EditorEngines engines,
                                   QObject* parent)
    : QObject(parent),
      item_(item),
      app_(app),
      engines_(std::move(engines)),
      // Jobs may outlive the controller: the last of them lets the state go,
      // and with it the cleaned clip nobody saved (a save has read it by then).
      state_(new EditorState, [](EditorState* state) {
          if (state->cleanedURL()) QFile::remove(*state->cleanedURL());
          // A job's progress callback holds a reference too, so the last one may be dropped on a
          // worker thread; deleteLater leaves the deletion to the state's own thread.
          state->deleteLater();
      }) {
    // Every real change of the recipe asks for a new preview, unless the
    // action that made it asks for one itself.
    connect(state_.get(), &EditorState::adjustmentsChanged, this, [this] {
        if (!quiet_) refreshPreview();
    });
    // A save that failed leaves the edits unsaved again.
    connect(state_.get(), &EditorState::isWorkingChanged, this, [this](bool working) {
        if (!working) saving_ = false;
    });
    // After a good save, dismiss is emitted before the working flag falls. dismissed_ is therefore
    // set by the time saving_ clears, and hasUnsavedEdits does not turn true in between.
    connect(state_.get(), &EditorState::dismiss, this, [this] { dismissed_ = true; });
}

EditorController::~EditorController() = default;

bool EditorController::hasUnsavedEdits() const {
    // Nothing is at stake when the item could not be opened, while a save is running, or after the
    // editor has been dismissed.
    if (!canSave_ || saving_ || dismissed_) return false;
    const EditorState& state = *state_;
    // The end counts only once the duration is known: with 10 seconds read, an end of 8 is a trim,
    // but before that a duration of 0 says nothing.
    const bool trimmed =
        state.trimStart() > 0 || (state.duration() > 0 && state.trimEnd() < state.duration());
    return state.adjustments() != ImageAdjustments{} || trimmed || state.cleanedURL().has_value();
}

void EditorController::load() {
    // Results land on the main thread through this controller: once it is
    // gone, nothing is applied.
    const QString path = item_.url;
    if (item_.isVideo) {
        // The duration and the probe are separate jobs that may finish in either order. Each
        // writes its own fields, and a failure of either blocks saving. Without a duration engine
        // the length simply stays unread, whereas a missing probe counts as a failure.
        if (engines_.clipDuration) {
            whenFinished(engines_.clipDuration(path), this,
                         [this](const QFuture<std::expected<double, EditorError>>& done) {
                             const std::expected<double, EditorError> seconds = outcome(done);
                             if (!seconds) {
                                 failOpening(seconds.error());
                                 return;
                             }
                             state_->setDuration(*seconds);
                             // The end is copied from the state, so it equals the stored duration
                             // exactly and the clip does not count as trimmed. The duration has to
                             // be set first.
                             state_->setTrimEnd(state_->duration());
                         });
        }
        auto probe = engines_.probeClip;
        whenFinished(QtConcurrent::run([probe, path]() -> std::expected<ClipFacts, EditorError> {
                         if (!probe) return std::unexpected(unfinished());
                         return probe(path);
                     }),
                     this, [this](const QFuture<std::expected<ClipFacts, EditorError>>& done) {
                         std::expected<ClipFacts, EditorError> facts = outcome(done);
                         // A movie of sound alone has nothing to show or trim.
                         if (facts && facts->uprightSize.isEmpty())
                             facts = std::unexpected(EditorError::unsupported(tr("it has no picture.")));
                         // Failed facts, including those just rejected for having no picture,
                         // leave the clip marked as having no sound.
                         state_->setHasAudio(facts && facts->hasAudio);
                         if (!facts) failOpening(facts.error());
                         if (facts && !facts->uprightSize.isEmpty())
                             state_->setSourceSize(QSizeF(facts->uprightSize));
                     });
        return;
    }
    // The job gets its own copies of the engine and the path, so it does not touch the controller
    // from a worker thread.
    auto open = engines_.openPhoto;
    whenFinished(QtConcurrent::run([open, path]() -> std::expected<EditorPhoto, EditorError> {
                     if (!open) return std::unexpected(unfinished());
                     return open(path);
                 }),
                 this, [this](const QFuture<std::expected<EditorPhoto, EditorError>>& done) {
                     const std::expected<EditorPhoto, EditorError> photo = outcome(done);
                     if (!photo) {
                         failOpening(photo.error());
                         return;
                     }
                     // Shared and const, so a render still running keeps the photo alive after the
                     // controller is gone.
                     photo_ = std::make_shared<const EditorPhoto>(*photo);
                     state_->setSourceSize(QSizeF(photo_->uprightSize));
                     refreshPreview();
                 });
}

// Starts a render of the photo with the present recipe on the thread pool. Called before the photo
// has loaded, it ends in an error and clears the preview; load calls it again once the photo is
// there. Clips are left out.
void EditorController::refreshPreview() {
    if (item_.isVideo) return;
    // Renders are not cancelled, only outnumbered: with 3 and 4 both running, 3 no longer matches
    // the counter and is dropped whichever finishes first.
    const std::uint64_t generation = ++previewGeneration_;
    const ImageAdjustments recipe = state_->adjustments();
    std::shared_ptr<const EditorPhoto> photo = photo_;
    auto render = [photo, recipe]() -> std::expected<QImage, EditorError> {
        if (!photo || !photo->preview)
            return std::unexpected(
                EditorError::readFailed(QStringLiteral("The image could not be opened."), EditorError::Subject::photo));
        return photo->preview(recipe);
    };
    whenFinished(QtConcurrent::run(QThreadPool::globalInstance(), std::move(render)), this,
                 [this, generation](const QFuture<std::expected<QImage, EditorError>>& done) {
                     // An older render finishing late must not replace a newer one.
                     if (generation != previewGeneration_) return;
                     const std::expected<QImage, EditorError> picture = outcome(done);
                     if (picture && !picture->isNull()) {
                         state_->setPreview(*picture);
                     } else {
                         // A failed or empty render clears the picture, so one made with an
                         // earlier recipe does not stay up as if it were current.
                         state_->setPreview(std::nullopt);
                     }
                 });
}

// Writes the edited photo or clip and, on success, dismisses the editor after a short pause.
// Everything the job needs is copied out before it starts, so later changes to the recipe do not
// reach the file being written.
void EditorController::save() {
    if (state_->isWorking() || !canSave_) return;
    const std::shared_ptr<EditorState> state = state_;
    // Set before the working flag is announced, so a listener that asks at that moment already
    // finds no unsaved edits.
    saving_ = true;
    state->setWorking(true);
    state->setMessage(std::nullopt);
    // finish may run after the controller is gone, so it captures copies of the engines and the
    // state instead of this.
    const EditorEngines engines = engines_;
    const EditorError::Subject subject = item_.isVideo ? EditorError::Subject::clip : EditorError::Subject::photo;
    // Runs on the main thread whether or not the window is still open.
    auto finish = [state, engines, subject](const QFuture<std::expected<QString, EditorError>>& done) {
        const std::expected<QString, EditorError> result = outcome(done, subject);
        if (!result) {
            state->setMessage(result.error().errorDescription());
            state->setWorking(false);
            return;
        }
        state->setMessage(tr("Saved %1").arg(QFileInfo(*result).fileName()));
        if (engines.refreshGallery) engines.refreshGallery();
        // The working flag stays up during the pause that shows the saved name, which holds off a
        // second save or a clean-up until the editor is dismissed.
        QTimer::singleShot(TimeScale::milliseconds(1.0), state.get(), [state] {
            Q_EMIT state->dismiss();
            state->setWorking(false);
        });
    };
    if (item_.isVideo) {
        // A cleaned clip stands in for the original, so the export carries its sound.
        const QString source = state->cleanedURL().value_or(item_.url);
        ClipEdit edit;
        edit.start = state->trimStart();
        // The end is passed on only when it cuts something: with a duration of 12, an end of 9.5
        // is given and an end of 12 is not.
        if (state->trimEnd() < state->duration()) edit.end = state->trimEnd();
        edit.adjustments = state->adjustments();
        if (!engines.exportClip) {
            // An empty future sends the missing engine down the ordinary failure path, which shows
            // a message and lowers the working flag.
            finish(QFuture<std::expected<QString, EditorError>>());
            return;
        }
        whenFinished(engines.exportClip(source, edit, progressInto(state)), state.get(), finish);
        return;
    }
    // The format is read here on the calling thread, and the job works with the copy.
    const PhotoFormat format = app_.format();
    const QString path = item_.url;
    const ImageAdjustments recipe = state->adjustments();
    auto write = engines.exportPhoto;
    whenFinished(QtConcurrent::run(QThreadPool::globalInstance(),
                                   [write, path, recipe, format]() -> std::expected<QString, EditorError> {
                                       if (!write) return std::unexpected(unfinished(EditorError::Subject::photo));
                                       return write(path, recipe, format);
                                   }),
                 state.get(), finish);
}

// Makes a cleaned copy of the clip's sound with the current audio settings. Once it is stored in
// the state, save exports from it. A failed run only leaves a message, and an earlier cleaned clip
// stays in use.
void EditorController::runCleanup() {
    // This also protects the cleaned file: a save may be reading it, and finish deletes it when a
    // newer one arrives.
    if (state_->isWorking()) return;
    const std::shared_ptr<EditorState> state = state_;
    state->setWorking(true);
    state->setProgress(0);
    state->setMessage(std::nullopt);
    auto finish = [state](const QFuture<std::expected<QString, EditorError>>& done) {
        const std::expected<QString, EditorError> result = outcome(done);
        if (result) {
            // A newer clean-up replaces the one before, which nothing else holds.
            if (state->cleanedURL()) QFile::remove(*state->cleanedURL());
            state->setCleanedURL(*result);
            state->setMessage(tr("Audio cleaned. Play it back to compare."));
        } else {
            state->setMessage(result.error().errorDescription());
        }
        state->setWorking(false);
    };
    if (!engines_.cleanUp) {
        finish(QFuture<std::expected<QString, EditorError>>());
        return;
    }
    // Always from the clip being edited, never from an earlier clean-up.
    whenFinished(engines_.cleanUp(item_.url, state->audioSettings(), progressInto(state)), state.get(), finish);
}

// Runs the analysis directly on the calling thread, unlike the previews. It hands the present
// recipe to the engine and takes a whole new recipe back.
void EditorController::runAutoEnhance() {
    if (item_.isVideo) return;
    const ImageAdjustments keeping = state_->adjustments();
    // Starting from an error means that a photo not yet loaded, or one without this engine, ends
    // in the same message as a failed analysis.
    std::expected<AutoEnhanced, EditorError> result = std::unexpected(unfinished());
    if (photo_ && photo_->autoEnhance) result = photo_->autoEnhance(keeping);
    if (!result) {
        state_->setMessage(tr("This image could not be analysed."));
        return;
    }
    // Emitted before the recipe is written, so a listener hears of it while the state still holds
    // the old values.
    Q_EMIT autoEnhanceLanding();
    setAdjustmentsQuietly(result->adjustments);
    state_->setAnalysis(result->summary);
    refreshPreview();
}

void EditorController::applyCrop(AspectPreset aspect) {
    state_->setAspect(aspect);
    const QSizeF source = state_->sourceSize();
    // Until the item's size has been read there is no shape to work from, so a fallback size is
    // used.
    const QSizeF size = source.width() == 0 && source.height() == 0 ? fallbackCropSize() : source;
    ImageAdjustments recipe = state_->adjustments();
    // Worked out from the full source size, so a new preset replaces the earlier crop and does not
    // cut further into it.
    recipe.crop = aspect.centredCrop(size);
    setAdjustmentsQuietly(recipe);
    refreshPreview();
}

void EditorController::turn(int quarters) {
    ImageAdjustments recipe = state_->adjustments();
    // Turns add up with their sign: two to the right and one to the left leave one.
    recipe.rotationQuarters += quarters;
    setAdjustmentsQuietly(recipe);
    refreshPreview();
}

// Returns the recipe, the crop choice and the analysis to their starting values. The trim points
// and a cleaned clip are left alone, so hasUnsavedEdits can still be true afterwards.
void EditorController::reset() {
    setAdjustmentsQuietly(ImageAdjustments{});
    state_->setAspect(AspectPreset::Kind::free);
    state_->setAnalysis(std::nullopt);
    refreshPreview();
}

void EditorController::failOpening(const EditorError& error) {
    const QString sentence = item_.isVideo ? tr("This clip could not be opened: %1") : tr("This photo could not be opened: %1");
    state_->setMessage(sentence.arg(reasonOf(error)));
    // Both save and hasUnsavedEdits test this flag, so an item that failed to open can be neither
    // written nor asked about on closing.
    setField(this, canSave_, false, &EditorController::canSaveChanged);
}

// The flag works because adjustmentsChanged reaches the constructor's handler inside
// setAdjustments; a queued connection would arrive after it had dropped. Callers must ask for the
// preview themselves.
void EditorController::setAdjustmentsQuietly(const ImageAdjustments& recipe) {
    quiet_ = true;
    state_->setAdjustments(recipe);
    quiet_ = false;
}
