/*
 * Builds the editor's dialog around a controller it owns and wires the two together. Presses in
 * the header and the column go to the controller, which works on the shared editor state; the
 * state's and the controller's signals come back to restyle Save, mark an unreadable clip or close
 * the dialog. A clip and a photo get different columns, chosen once while building, so the members
 * of the other kind stay null. Loading waits for the first show, when every widget is already
 * connected and can't miss a result.
 */
#include "editor_ui/editor_screen.h"

#include "editor_ui/canvas/editor_canvas.h"
#include "editor_ui/clip/audio_controls.h"
#include "editor_ui/clip/colour_controls.h"
#include "editor_ui/column/crop_row.h"
#include "editor_ui/discard_edits_question.h"
#include "editor_ui/editor_controller.h"
#include "editor_ui/editor_state.h"
#include "editor_ui/photo/photo_panel.h"
#include "editor_ui/trim/trim_controls.h"
#include "media/movies/movie_player.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"
#include "ui/timing.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The line is painted by filling the frame with its Window colour, so auto-fill must be on. Only
// the thickness is fixed, at 1; the layout it is put in stretches it the other way.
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

}  // namespace

EditorScreen::EditorScreen(const GalleryItem& item, OrluneState& state, Gallery& gallery, QWidget* parent)
    : EditorScreen(item, state, applicationEditorEngines(gallery), parent) {}

// The controller is made before the body runs because the header, canvas and column all read the
// item or the state through it. As a child of the dialog it is deleted with it.
EditorScreen::EditorScreen(const GalleryItem& item, OrluneState& state, EditorEngines engines, QWidget* parent)
    : QDialog(parent),
      controller_(new EditorController(item, state, std::move(engines), this)) {
    const GalleryItem& shown = controller_->item();
    setObjectName(QStringLiteral("editorScreen"));
    setWindowTitle(shown.isVideo ? tr("Edit Video") : tr("Edit Photo"));
    setFixedSize(kWidth, kHeight);
    // Light text on black, whatever the desktop's appearance.
    Palette::applyColorScheme(this, ColorScheme::dark);
    // The palette is read after the colour scheme is applied, so the black background is laid over
    // the dark colours; the other way round, the scheme could replace it.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Creates header_, so it has to run before the header is added to the rows; buildColumn()
    // below stands in the same relation to controls_.
    buildHeader();
    rows->addWidget(header_);
    rows->addWidget(hairline(Qt::Horizontal, this));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    canvas_ = new EditorCanvas(editorState(), shown, this);
    body->addWidget(canvas_, 1);
    body->addWidget(hairline(Qt::Vertical, this));
    buildColumn();
    body->addWidget(controls_);
    rows->addLayout(body, 1);

    EditorState* editor = &editorState();
    // Every request to close arrives as the state's dismiss signal, whoever raised it, and ends in
    // accept().
    connect(editor, &EditorState::dismiss, this, &QDialog::accept);
    connect(editor, &EditorState::isWorkingChanged, this, &EditorScreen::styleSave);
    connect(controller_, &EditorController::canSaveChanged, this, &EditorScreen::styleSave);
    // The signals above report changes only, so the button's first look has to be set by hand.
    styleSave();
}

EditorScreen::~EditorScreen() = default;

const GalleryItem& EditorScreen::item() const { return controller_->item(); }

// Without unsaved edits the future is already finished with true, so a caller can wait on the
// result in the same way whether or not a question is shown.
QFuture<bool> EditorScreen::mayClose() {
    if (!controller_->hasUnsavedEdits()) return QtFuture::makeReadyFuture(true);
    return DiscardEditsQuestion::ask(controller_->item().isVideo, this);
}

EditorState& EditorScreen::editorState() const { return controller_->state(); }

void EditorScreen::buildHeader() {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);

    cancel_ = new CapsuleButton(tr("Cancel"), CapsuleButton::Style::plain, CapsuleButton::Size::text, header_);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->setFont(sizedFont(this, 12, QFont::Normal));
    // Cancel also closes through dismiss and therefore accept(): the dialog's result is Accepted
    // here too and can't be read as a sign that something was saved. This handler doesn't ask
    // about unsaved edits; that is left to mayClose().
    connect(cancel_, &QAbstractButton::clicked, this, [this] { Q_EMIT editorState().dismiss(); });

    title_ = new QLabel(item().isVideo ? tr("Edit Video") : tr("Edit Photo"), header_);
    title_->setFont(sizedFont(this, 13, QFont::DemiBold));

    save_ = new CapsuleButton(tr("Save a Copy"), CapsuleButton::Style::accent, CapsuleButton::Size::header, header_);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setFocusPolicy(Qt::NoFocus);
    connect(save_, &QAbstractButton::clicked, controller_, &EditorController::save);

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
    EditorState& editor = editorState();
    // The kind of capture decides the whole column. Code that reaches for a control of one kind
    // must check for null, since a photo has no trim, colour or voice blocks and a clip has no
    // photo panel.
    if (item().isVideo) {
        // The clip's trim, colour and voice controls take these places.
        for (QVBoxLayout** slot : {&trimSlot_, &colourSlot_, &audioSlot_}) {
            *slot = new QVBoxLayout;
            (*slot)->setContentsMargins(0, 0, 0, 0);
            (*slot)->setSpacing(0);
            column->addLayout(*slot);
        }
        trimControls_ = new TrimControls(editor, item().url, content);
        trimSlot_->addWidget(trimControls_);
        connect(trimControls_, &TrimControls::scrubbed, this, &EditorScreen::scrub);
        // Save goes off only when the clip could not be opened.
        connect(controller_, &EditorController::canSaveChanged, trimControls_, [trim = trimControls_](bool canSave) {
            if (!canSave) trim->showUnreadable();
        });
        colourControls_ = new ColourControls(editor, content);
        colourSlot_->addWidget(colourControls_);
        connect(colourControls_->cropRow(), &CropRow::aspectChosen, controller_, &EditorController::applyCrop);
        connect(colourControls_->cropRow(), &CropRow::turned, controller_, &EditorController::turn);
        connect(colourControls_, &ColourControls::resetRequested, controller_, &EditorController::reset);
        audioControls_ = new AudioControls(editor, content);
        audioSlot_->addWidget(audioControls_);
        connect(audioControls_, &AudioControls::cleanupRequested, controller_, &EditorController::runCleanup);
    } else {
        imageControls_ = new PhotoPanel(editor, content);
        column->addWidget(imageControls_);
        connect(imageControls_, &PhotoPanel::autoEnhanceRequested, controller_, &EditorController::runAutoEnhance);
        connect(imageControls_, &PhotoPanel::resetRequested, controller_, &EditorController::reset);
        // This signal comes just before the new recipe is set. The panel is told to glide first,
        // so the recipe change that follows finds the glide waiting; if the signal came after the
        // change, the sliders would already have jumped.
        connect(controller_, &EditorController::autoEnhanceLanding, imageControls_,
                [panel = imageControls_] { panel->glideNextChange(Timing::spring(0.3, 0.8)); });
        connect(imageControls_->cropRow(), &CropRow::aspectChosen, controller_, &EditorController::applyCrop);
        connect(imageControls_->cropRow(), &CropRow::turned, controller_, &EditorController::turn);
    }
    column->addStretch(1);
    // The content is handed over once its layout is complete. setWidget() turns the content's
    // auto-fill on, so switching it off has to come afterwards for the black of the dialog to show
    // through.
    controls_->setWidget(content);
    controls_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

// Works out the button's whole look from the current state, so it can follow either signal in any
// order. While working it is disabled, raised and reads "Saving…"; when the capture could not be
// opened it keeps its usual text and accent but is disabled.
void EditorScreen::styleSave() {
    const bool working = editorState().isWorking();
    save_->setText(working ? tr("Saving…") : tr("Save a Copy"));
    save_->setEnabled(!working && controller_->canSave());
    save_->setButtonStyle(working ? CapsuleButton::Style::raised : CapsuleButton::Style::accent);
}

void EditorScreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again, and the flag keeps a second one from
    // loading the capture anew and starting over on the state.
    if (!loadStarted_) {
        loadStarted_ = true;
        controller_->load();
    }
}

void EditorScreen::scrub(double seconds) {
    MoviePlayer* player = canvas_->player();
    // There may be no player to move, and then the handle's new time has no effect on the picture.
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
    const double duration = editorState().duration();
    // The limit is skipped while the duration is still 0 (unknown) or no longer than the margin;
    // otherwise the target could fall to zero or below, as 0 - 0.001 would.
    if (duration > kBeforeTheEnd) target = std::min(target, duration - kBeforeTheEnd);
    player->pause();
    player->seekTo(target);
}
