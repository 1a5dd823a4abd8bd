/*
 * Builds the controls of the band, connects them to the shared state and the capture controls, and
 * places them by hand without a layout object. User actions go to the capture controls or out as a
 * signal, and changes come back through signals that update the buttons. Whatever can change a
 * size or the set of visible options ends in layOut(), which works upwards from the bottom edge:
 * shutter row, options row, then wheel.
 */
#include "camera_ui/bands/bottom_band.h"

#include "camera_ui/bands/fade_transition.h"
#include "camera_ui/capture_controls.h"
#include "camera_ui/controls/mode_carousel.h"
#include "camera_ui/controls/mode_options.h"
#include "camera_ui/controls/pause_button.h"
#include "camera_ui/controls/shutter_button.h"
#include "camera_ui/controls/thumbnail_well.h"
#include "camera_ui/look_pickers/effect_picker.h"
#include "camera_ui/look_pickers/filter_button.h"
#include "core/orlune_state.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

// Members are initialised in the order the header declares them: pauseFade_ needs pause_, and
// optionsRow_ copies three pointers that must be set before it.
BottomBand::BottomBand(OrluneState& state, CaptureControls& controls, WindowSession session, QWidget* parent)
    : QWidget(parent),
      state_(state),
      controls_(controls),
      well_(new ThumbnailWell(this)),
      shutter_(new ShutterButton(this)),
      pause_(new PauseButton(this)),
      pauseFade_(new FadeTransition(pause_, FadeTransition::Start::absent)),
      wheel_(new ModeCarousel(state, kMaxModeStep, this)),
      modeOptions_(new ModeOptions(state, session, this)),
      filterButton_(new FilterButton(state, session, this)),
      effectPicker_(new EffectPicker(state, session, this)),
      optionsRow_{modeOptions_, filterButton_, effectPicker_} {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(kHeight);

    connect(shutter_, &ShutterButton::triggered, this, [this] { controls_.trigger(); });
    connect(shutter_, &ShutterButton::slidToRecord, this, [this] { controls_.startRecordingFromSlide(); });
    connect(pause_, &QAbstractButton::clicked, this, [this] { controls_.togglePause(); });
    connect(well_, &ThumbnailWell::clicked, this, &BottomBand::showLibraryRequested);

    connect(&state_, &OrluneState::modeChanged, shutter_, &ShutterButton::setMode);
    // Options come and go with the mode and change width with their values.
    connect(&state_, &OrluneState::modeChanged, this, &BottomBand::layOut);
    // The pause button keeps its place in the layout whether shown or not, so recording needs a
    // fade but no new layout.
    connect(&state_, &OrluneState::isRecordingChanged, this, [this](bool recording) {
        shutter_->setRecording(recording);
        pauseFade_->setPresent(recording, Timing::spring(0.26, 0.76));
    });
    connect(&state_, &OrluneState::isPausedChanged, pause_, &PauseButton::setPaused);
    connect(&state_, &OrluneState::capturePulseChanged, well_, &ThumbnailWell::setPulse);
    connect(&controls_, &CaptureControls::busyChanged, this, &BottomBand::syncControls);
    connect(&controls_, &CaptureControls::lastAssetChanged, this, &BottomBand::syncControls);

    // The signals above report only later changes, so the current state is copied once here. The
    // zero duration makes a pause button that is already due appear without a fade.
    shutter_->setMode(state_.mode());
    shutter_->setRecording(state_.isRecording());
    pause_->setPaused(state_.isPaused());
    pauseFade_->setPresent(state_.isRecording(), Timing::linear(0));
    well_->setPulse(state_.capturePulse());
    syncControls();
}

void BottomBand::setFlipButton(QWidget* button) {
    flip_ = button;
    if (flip_) {
        // Changing a widget's parent hides it in Qt, so it has to be shown again afterwards.
        flip_->setParent(this);
        flip_->show();
    }
    layOut();
}

// Both signals of the capture controls end here; the values are read afresh, so it does not matter
// which signal came or in what order.
void BottomBand::syncControls() {
    shutter_->setEnabled(!controls_.isBusy());
    well_->setAsset(controls_.lastAsset());
}

void BottomBand::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

bool BottomBand::event(QEvent* event) {
    // A child asked for another size (an option's text grew).
    if (event->type() == QEvent::LayoutRequest) layOut();
    return QWidget::event(event);
}

void BottomBand::layOut() {
    // The shutter row sits above the band's bottom space; its items are
    // centred on the shutter's middle line.
    const int rowCentreY = height() - kBottomSpace - static_cast<int>(ShutterButton::kRingDiameter / 2);
    // In the 208-point band the ring's lower edge is at 208 - 38 = 170, and this centre lies half
    // a ring diameter above it.
    const QPoint shutterCentre(width() / 2, rowCentreY);
    shutter_->move(shutterCentre - QPoint(shutter_->width() / 2, shutter_->height() / 2));

    // The well's widget may be larger than the square it shows. Moving it left by half the
    // difference puts a centred square, not the widget's edge, at the 32-point padding.
    const int wellInset = (well_->width() - static_cast<int>(ThumbnailWell::kSide)) / 2;
    well_->move(kRowPadding - wellInset, rowCentreY - well_->height() / 2);

    // Aligned to the shutter ring's trailing edge, then moved 74 points right.
    const int ringRight = shutterCentre.x() + static_cast<int>(ShutterButton::kRingDiameter / 2);
    pause_->move(ringRight - pause_->width() + kPauseOffset, rowCentreY - pause_->height() / 2);

    if (flip_) flip_->move(width() - kRowPadding - flip_->width(), rowCentreY - flip_->height() / 2);

    // Above the shutter row: the options row, centred, then the wheel across
    // the whole width. The band's top spacer gives way first when room is short.
    const int shutterTop = rowCentreY - static_cast<int>(ShutterButton::kRingDiameter / 2);
    const int optionsBottom = shutterTop - kOptionsBottomPadding;
    int rowWidth = 0;
    int rowHeight = 0;
    for (QWidget* option : optionsRow_) {
        // isHidden() is true only for a widget that is itself hidden, while isVisible() would also
        // be false for all of them before the band is first shown.
        if (option->isHidden()) continue;
        const QSize size = option->sizeHint();
        // The gap is added only between items: widths of 60 and 40 give 60 + 8 + 40 = 108, which
        // in a band 400 wide starts at x = 146.
        rowWidth += (rowWidth > 0 ? kOptionsSpacing : 0) + size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    int x = (width() - rowWidth) / 2;
    for (QWidget* option : optionsRow_) {
        if (option->isHidden()) continue;
        const QSize size = option->sizeHint();
        // Centres each item in the row's height: in a row 30 high, an item 20 high starts 25 above
        // the bottom, leaving 5 on either side.
        option->setGeometry(x, optionsBottom - (rowHeight + size.height()) / 2, size.width(), size.height());
        x += size.width() + kOptionsSpacing;
    }
    const int optionsTop = optionsBottom - rowHeight;
    // The wheel keeps its full height and stops at the band's top edge, so a tall options row
    // takes up the padding first and may then reach under the wheel.
    const int wheelTop = std::max(0, optionsTop - kWheelBottomPadding - ModeCarousel::kHeight);
    wheel_->setGeometry(0, wheelTop, width(), ModeCarousel::kHeight);
}

void BottomBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), GlassPainter::materialColor(Palette::colorSchemeOf(this)));
}
