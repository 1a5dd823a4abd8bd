#include "editor_ui/editor_screen.h"

#include "core/orlune_state.h"
#include "core/photo_format.h"
#include "core/time_scale.h"
#include "core/when_ready.h"
#include "editor_ui/clip/audio_controls.h"
#include "editor_ui/clip/colour_controls.h"
#include "editor_ui/column/crop_row.h"
#include "editor_ui/canvas/editor_canvas.h"
#include "editor_ui/column/editor_card.h"
#include "editor_ui/column/editor_slider.h"
#include "editor_ui/editor_state.h"
#include "editor_ui/photo/photo_panel.h"
#include "editor_ui/trim/trim_controls.h"
#include "media/movie_player.h"
#include "ui/accent_tick.h"
#include "ui/fonts.h"
#include "ui/palette.h"
#include "ui/timing.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

// The size a crop is worked out on when the picture's size is not known.
const QSizeF kFallbackCropSize(1920, 1080);

QFrame* hairline(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Palette::hairline().in(parent));
    line->setPalette(palette);
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
    }
    return line;
}

// A job's progress, reported on any thread, lands in the state on the main
// thread; the report keeps the state alive until it has landed.
EditorProgress progressInto(const std::shared_ptr<EditorState>& state) {
    return [state](double progress) {
        QMetaObject::invokeMethod(
            state.get(), [state, progress] { state->setProgress(progress); }, Qt::QueuedConnection);
    };
}

// A job whose future ended without a result (cancelled, or its work threw).
EditorError unfinished() { return EditorError::writeFailed(QStringLiteral("The job did not finish.")); }

}  // namespace

EditorScreen::EditorScreen(const GalleryItem& item, OrluneState& state, Gallery& gallery, QWidget* parent)
    : EditorScreen(item, state, applicationEditorEngines(gallery), parent) {}

EditorScreen::EditorScreen(const GalleryItem& item, OrluneState& state, EditorEngines engines, QWidget* parent)
    : QDialog(parent),
      item_(item),
      state_(state),
      engines_(std::move(engines)),
      // Jobs may outlive the window: the last of them lets the state go.
      editor_(new EditorState, [](EditorState* editor) { editor->deleteLater(); }) {
    setObjectName(QStringLiteral("editorScreen"));
    setWindowTitle(item_.isVideo ? tr("Edit Video") : tr("Edit Photo"));
    setFixedSize(kWidth, kHeight);
    // Light text on black, whatever the desktop's appearance.
    Palette::applyColorScheme(this, ColorScheme::dark);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    buildHeader();
    rows->addWidget(header_);
    rows->addWidget(hairline(Qt::Horizontal, this));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    canvas_ = new EditorCanvas(*editor_, item_, this);
    body->addWidget(canvas_, 1);
    body->addWidget(hairline(Qt::Vertical, this));
    buildColumn();
    body->addWidget(controls_);
    rows->addLayout(body, 1);

    EditorState* editor = editor_.get();
    connect(editor, &EditorState::dismiss, this, &QDialog::accept);
    connect(editor, &EditorState::isWorkingChanged, this, &EditorScreen::styleSave);
    // Every real change of the recipe asks for a new preview, unless the
    // action that made it asks for one itself.
    connect(editor, &EditorState::adjustmentsChanged, this, [this] {
        if (!quiet_) refreshPreview();
    });
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, &EditorScreen::styleSave);
    styleSave();
}

EditorScreen::~EditorScreen() = default;

void EditorScreen::buildHeader() {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);

    cancel_ = new QPushButton(tr("Cancel"), header_);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setFlat(true);
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->setFont(sizedFont(this, 12, QFont::Normal));
    cancel_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                          " padding: 0px; }")
                               .arg(Palette::styleSheetColour(Palette::chrome().in(this))));
    connect(cancel_, &QPushButton::clicked, this, [this] { Q_EMIT editor_->dismiss(); });

    title_ = new QLabel(item_.isVideo ? tr("Edit Video") : tr("Edit Photo"), header_);
    title_->setFont(sizedFont(this, 13, QFont::DemiBold));

    save_ = new QPushButton(header_);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setFocusPolicy(Qt::NoFocus);
    save_->setFont(sizedFont(this, 12, QFont::DemiBold));
    connect(save_, &QPushButton::clicked, this, &EditorScreen::save);

    row->addWidget(cancel_);
    row->addStretch(1);
    row->addWidget(title_);
    row->addStretch(1);
    row->addWidget(save_);
}

void EditorScreen::buildColumn() {
    controls_ = new QScrollArea(this);
    controls_->setObjectName(QStringLiteral("controls"));
    controls_->setFixedWidth(kColumnWidth);
    controls_->setFrameShape(QFrame::NoFrame);
    controls_->setWidgetResizable(true);
    controls_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(controls_);
    content->setObjectName(QStringLiteral("controlsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(18);
    if (item_.isVideo) {
        // The clip's trim, colour and voice controls take these places.
        for (QVBoxLayout** slot : {&trimSlot_, &colourSlot_, &audioSlot_}) {
            *slot = new QVBoxLayout;
            (*slot)->setContentsMargins(0, 0, 0, 0);
            (*slot)->setSpacing(0);
            column->addLayout(*slot);
        }
        trimControls_ = new TrimControls(*editor_, item_.url, content);
        trimSlot_->addWidget(trimControls_);
        connect(trimControls_, &TrimControls::scrubbed, this, &EditorScreen::scrub);
        colourControls_ = new ColourControls(*editor_, content);
        colourSlot_->addWidget(colourControls_);
        connect(colourControls_->cropRow(), &CropRow::aspectChosen, this, &EditorScreen::applyCrop);
        connect(colourControls_->cropRow(), &CropRow::turned, this, &EditorScreen::turn);
        audioControls_ = new AudioControls(*editor_, content);
        audioSlot_->addWidget(audioControls_);
        connect(audioControls_, &AudioControls::cleanupRequested, this, &EditorScreen::runCleanup);
    } else {
        imageControls_ = new PhotoPanel(*editor_, content);
        column->addWidget(imageControls_);
        connect(imageControls_, &PhotoPanel::autoEnhanceRequested, this, &EditorScreen::runAutoEnhance);
        connect(imageControls_, &PhotoPanel::resetRequested, this, &EditorScreen::reset);
        connect(imageControls_->cropRow(), &CropRow::aspectChosen, this, &EditorScreen::applyCrop);
        connect(imageControls_->cropRow(), &CropRow::turned, this, &EditorScreen::turn);
    }
    column->addStretch(1);
    controls_->setWidget(content);
    controls_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

void EditorScreen::styleSave() {
    const bool working = editor_->isWorking();
    save_->setText(working ? tr("Saving…") : tr("Save a Copy"));
    save_->setEnabled(!working);
    // Drawn at full strength while disabled: its fill and ink say it is busy.
    const QColor ink = working ? Palette::dim().in(this) : QColor(Qt::black);
    const QColor fill = working ? QColor(255, 255, 255, qRound(0.1 * 255)) : Palette::accent();
    const int radius = (save_->fontMetrics().height() + 12) / 2;
    save_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; padding: 6px 13px;"
                                        " border-radius: %3px; }")
                             .arg(Palette::styleSheetColour(ink), Palette::styleSheetColour(fill))
                             .arg(radius));
}

void EditorScreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!loadStarted_) {
        loadStarted_ = true;
        startLoad();
    }
}

void EditorScreen::startLoad() {
    // Results land on the main thread through this window: once it is gone,
    // nothing is applied.
    const QString path = item_.url;
    if (item_.isVideo) {
        if (engines_.clipDuration) {
            whenFinished(engines_.clipDuration(path), this,
                         [this](const QFuture<std::expected<double, EditorError>>& done) {
                             double seconds = 0;
                             if (done.resultCount() > 0 && done.result()) seconds = *done.result();
                             editor_->setDuration(seconds);
                             editor_->setTrimEnd(editor_->duration());
                         });
        }
        auto probe = engines_.probeClip;
        whenFinished(QtConcurrent::run([probe, path]() -> std::expected<ClipFacts, EditorError> {
                         if (!probe) return std::unexpected(unfinished());
                         return probe(path);
                     }),
                     this, [this](const QFuture<std::expected<ClipFacts, EditorError>>& done) {
                         const bool probed = done.resultCount() > 0 && done.result().has_value();
                         editor_->setHasAudio(probed && done.result()->hasAudio);
                         if (probed && !done.result()->uprightSize.isEmpty())
                             editor_->setSourceSize(QSizeF(done.result()->uprightSize));
                     });
        return;
    }
    auto open = engines_.openPhoto;
    whenFinished(QtConcurrent::run([open, path]() -> std::expected<EditorPhoto, EditorError> {
                     if (!open) return std::unexpected(unfinished());
                     return open(path);
                 }),
                 this, [this](const QFuture<std::expected<EditorPhoto, EditorError>>& done) {
                     if (done.resultCount() > 0 && done.result()) {
                         photo_ = std::make_shared<const EditorPhoto>(*done.result());
                         editor_->setSourceSize(QSizeF(photo_->uprightSize));
                     }
                     refreshPreview();
                 });
}

void EditorScreen::refreshPreview() {
    if (item_.isVideo) return;
    const std::uint64_t generation = ++previewGeneration_;
    const ImageAdjustments recipe = editor_->adjustments();
    std::shared_ptr<const EditorPhoto> photo = photo_;
    auto render = [photo, recipe]() -> std::expected<QImage, EditorError> {
        if (!photo || !photo->preview)
            return std::unexpected(EditorError::readFailed(QStringLiteral("The image could not be opened.")));
        return photo->preview(recipe);
    };
    whenFinished(QtConcurrent::run(QThreadPool::globalInstance(), std::move(render)), this,
                 [this, generation](const QFuture<std::expected<QImage, EditorError>>& done) {
                     // An older render finishing late must not replace a newer one.
                     if (generation != previewGeneration_) return;
                     if (done.resultCount() > 0 && done.result() && !done.result()->isNull()) {
                         editor_->setPreview(*done.result());
                     } else {
                         editor_->setPreview(std::nullopt);
                     }
                 });
}

void EditorScreen::save() {
    if (editor_->isWorking()) return;
    const std::shared_ptr<EditorState> editor = editor_;
    editor->setWorking(true);
    editor->setMessage(std::nullopt);
    const EditorEngines engines = engines_;
    // Runs on the main thread whether or not the window is still open.
    auto finish = [editor, engines](const QFuture<std::expected<QString, EditorError>>& done) {
        const std::expected<QString, EditorError> result =
            done.resultCount() > 0 ? done.result() : std::unexpected(unfinished());
        if (!result) {
            editor->setMessage(result.error().errorDescription());
            editor->setWorking(false);
            return;
        }
        editor->setMessage(tr("Saved %1").arg(QFileInfo(*result).fileName()));
        if (engines.refreshGallery) engines.refreshGallery();
        QTimer::singleShot(TimeScale::milliseconds(1.0), editor.get(), [editor] {
            Q_EMIT editor->dismiss();
            editor->setWorking(false);
        });
    };
    if (item_.isVideo) {
        const QString source = editor->cleanedURL().value_or(item_.url);
        ClipEdit edit;
        edit.start = editor->trimStart();
        if (editor->trimEnd() < editor->duration()) edit.end = editor->trimEnd();
        edit.adjustments = editor->adjustments();
        if (!engines.exportClip) {
            finish(QFuture<std::expected<QString, EditorError>>());
            return;
        }
        whenFinished(engines.exportClip(source, edit, progressInto(editor)), editor.get(), finish);
        return;
    }
    const bool heif = toRaw(state_.format()) == QStringLiteral("heif");
    const QString path = item_.url;
    const ImageAdjustments recipe = editor->adjustments();
    auto write = engines.exportPhoto;
    whenFinished(QtConcurrent::run(QThreadPool::globalInstance(),
                                   [write, path, recipe, heif]() -> std::expected<QString, EditorError> {
                                       if (!write) return std::unexpected(unfinished());
                                       return write(path, recipe, heif);
                                   }),
                 editor.get(), finish);
}

void EditorScreen::runCleanup() {
    if (editor_->isWorking()) return;
    const std::shared_ptr<EditorState> editor = editor_;
    editor->setWorking(true);
    editor->setProgress(0);
    editor->setMessage(std::nullopt);
    auto finish = [editor](const QFuture<std::expected<QString, EditorError>>& done) {
        const std::expected<QString, EditorError> result =
            done.resultCount() > 0 ? done.result() : std::unexpected(unfinished());
        if (result) {
            editor->setCleanedURL(*result);
            editor->setMessage(tr("Audio cleaned. Play it back to compare."));
        } else {
            editor->setMessage(result.error().errorDescription());
        }
        editor->setWorking(false);
    };
    if (!engines_.cleanUp) {
        finish(QFuture<std::expected<QString, EditorError>>());
        return;
    }
    // Always from the clip being edited, never from an earlier clean-up.
    whenFinished(engines_.cleanUp(item_.url, editor->audioSettings(), progressInto(editor)), editor.get(), finish);
}

void EditorScreen::runAutoEnhance() {
    if (item_.isVideo) return;
    const ImageAdjustments keeping = editor_->adjustments();
    std::expected<AutoEnhanced, EditorError> result = std::unexpected(unfinished());
    if (photo_ && photo_->autoEnhance) result = photo_->autoEnhance(keeping);
    if (!result) {
        editor_->setMessage(tr("This image could not be analysed."));
        return;
    }
    if (imageControls_) imageControls_->glideNextChange(Timing::spring(0.3, 0.8));
    setAdjustmentsQuietly(result->adjustments);
    editor_->setAnalysis(result->summary);
    refreshPreview();
}

void EditorScreen::applyCrop(AspectPreset aspect) {
    editor_->setAspect(aspect);
    const QSizeF source = editor_->sourceSize();
    const QSizeF size = source.width() == 0 && source.height() == 0 ? kFallbackCropSize : source;
    ImageAdjustments recipe = editor_->adjustments();
    recipe.crop = aspect.centredCrop(size);
    setAdjustmentsQuietly(recipe);
    refreshPreview();
}

void EditorScreen::turn(int quarters) {
    ImageAdjustments recipe = editor_->adjustments();
    recipe.rotationQuarters += quarters;
    setAdjustmentsQuietly(recipe);
    refreshPreview();
}

void EditorScreen::reset() {
    setAdjustmentsQuietly(ImageAdjustments{});
    editor_->setAspect(AspectPreset::Kind::free);
    editor_->setAnalysis(std::nullopt);
    refreshPreview();
}

void EditorScreen::scrub(double seconds) {
    MoviePlayer* player = canvas_->player();
    if (!player) return;
    // Frame times are whole nanoseconds, so a frame that starts exactly at
    // the handle's time may be stamped a hair later and lose to the frame
    // before: a tenth of a millisecond on, the frame on screen is the same
    // at any frame rate below ten thousand.
    constexpr double kPastTheBoundary = 1e-4;
    // A seek to the clip's very end finds no frame and leaves the one
    // before on screen: the end handle at the end shows the last frame.
    constexpr double kBeforeTheEnd = 1e-3;
    double target = std::max(0.0, seconds) + kPastTheBoundary;
    if (editor_->duration() > kBeforeTheEnd) target = std::min(target, editor_->duration() - kBeforeTheEnd);
    player->pause();
    player->seekTo(target);
}

void EditorScreen::setAdjustmentsQuietly(const ImageAdjustments& recipe) {
    quiet_ = true;
    editor_->setAdjustments(recipe);
    quiet_ = false;
}

EditorCard* EditorScreen::group(const QString& title, const std::vector<QWidget*>& rows, QWidget* parent) {
    auto* card = new EditorCard(title, parent);
    for (QWidget* row : rows) card->addRow(row);
    return card;
}

EditorSlider* EditorScreen::slider(const QString& title, float minimum, float maximum, const char* format,
                                   QWidget* parent) {
    return new EditorSlider(title, minimum, maximum, format, parent);
}
