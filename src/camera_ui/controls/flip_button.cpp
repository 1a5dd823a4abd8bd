/*
 * Turns a click into a change of camera, or into a flip of the mirrored preview when fewer than
 * two cameras are listed. flip() writes only to the CaptureCore or the OrluneState; their change
 * signals then bring the disc's turn and the tooltip up to date. springNextTurn_ carries one bit
 * from the click to the mirror handler, which counts on the signal arriving before the setter
 * returns.
 */
#include "camera_ui/controls/flip_button.h"

#include "camera/stream/capture_core.h"
#include "core/orlune_state.h"
#include "ui/animated_value.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"
#include "ui/tilt.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double kMirroredTurn = 180;
constexpr double kPerspective = 1;
constexpr double kDiscOpacity = 0.1;

}  // namespace

FlipButton::FlipButton(CaptureCore& capture, OrluneState& state, QWidget* parent)
    : QAbstractButton(parent),
      capture_(capture),
      state_(state),
      turn_(new AnimatedValue(state.mirrorPreview() ? kMirroredTurn : 0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSide, kSide);
    setAccessibleName(tr("Switch camera"));
    connect(this, &QAbstractButton::clicked, this, &FlipButton::flip);
    connect(turn_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(&state_, &OrluneState::mirrorPreviewChanged, this, [this](bool mirrored) {
        const double target = mirrored ? kMirroredTurn : 0;
        if (springNextTurn_)
            turn_->animateTo(target, Timing::spring(0.34, 0.72));
        else
            turn_->setImmediately(target);
        // Used up by one change, so that a later one from elsewhere does not spring.
        springNextTurn_ = false;
        syncHelp();
    });
    connect(&capture_, &CaptureCore::availableDevicesChanged, this, &FlipButton::syncHelp);
    connect(&capture_, &CaptureCore::deviceChanged, this, &FlipButton::syncHelp);
    // No signal has come yet, so the first tooltip is set by hand.
    syncHelp();
}

QSize FlipButton::sizeHint() const { return {kSide, kSide}; }

double FlipButton::turn() const { return turn_->value(); }

void FlipButton::flip() {
    if (capture_.availableDevices().size() < 2) {
        springNextTurn_ = true;
        state_.setMirrorPreview(!state_.mirrorPreview());
        // Cleared here as well, in case the setter had nothing to announce and the handler did not
        // run.
        springNextTurn_ = false;
        return;
    }
    cycleCamera();
}

void FlipButton::cycleCamera() {
    // The list as published, not the picker's order.
    const std::vector<CameraDevice> cameras = capture_.availableDevices();
    // flip() has checked this already, but the method is public and the modulo below needs a list
    // that is not empty.
    if (cameras.size() < 2) return;
    const std::optional<CameraDevice>& current = capture_.device();
    const auto found = current ? std::find_if(cameras.begin(), cameras.end(),
                                              [&](const CameraDevice& camera) { return camera.isSameCamera(*current); })
                               : cameras.end();
    // A current camera that has left the list counts as index 0, just like having none, so the
    // second camera is chosen. With three cameras, index 2 leads to (2 + 1) % 3 = 0, the first.
    const std::size_t index = found == cameras.end() ? 0 : static_cast<std::size_t>(found - cameras.begin());
    capture_.select(cameras[(index + 1) % cameras.size()]);
}

// The text depends on the number of cameras, the current one and the mirroring, so the constructor
// ties a change in each of them to this method.
void FlipButton::syncHelp() {
    if (capture_.availableDevices().size() < 2) {
        setToolTip(state_.mirrorPreview() ? tr("Preview is mirrored") : tr("Preview is not mirrored"));
    } else {
        setToolTip(tr("Switch camera — currently ") +
                   (capture_.device() ? capture_.device()->localizedName : tr("none")));
    }
}

std::unique_ptr<QMenu> FlipButton::contextMenu() {
    auto menu = std::make_unique<QMenu>();
    const std::vector<CameraDevice> cameras = capture_.availableDevices();
    if (cameras.size() >= 2) {
        for (const CameraDevice& camera : cameras) {
            QAction* item = menu->addAction(camera.localizedName);
            const bool current = capture_.device() && capture_.device()->isSameCamera(camera);
            // Only the current camera is checkable, so the other entries carry no check mark at
            // all.
            item->setCheckable(current);
            item->setChecked(current);
            // Picks that very camera; the stored source stays as it is.
            connect(item, &QAction::triggered, &capture_, [core = &capture_, camera] { core->select(camera); });
        }
        menu->addSeparator();
    }
    QAction* rescan = menu->addAction(tr("Rescan for cameras"));
    // The actions capture the core or the state rather than the button, with that same object as
    // the connection's context, so they do not depend on the button outliving the menu.
    connect(rescan, &QAction::triggered, &capture_, [core = &capture_] { core->refreshDevices(); });
    QAction* mirror = menu->addAction(tr("Mirror the preview"));
    mirror->setCheckable(true);
    mirror->setChecked(state_.mirrorPreview());
    // Connected after the check mark is set; the other way round, filling in the mark would itself
    // emit toggled and write to the state.
    connect(mirror, &QAction::toggled, &state_, [state = &state_](bool on) { state->setMirrorPreview(on); });
    return menu;
}

void FlipButton::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu = contextMenu();
    // exec() returns once the menu has closed, and the menu is deleted only after that.
    menu->exec(event->globalPos());
}

void FlipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole disc turns about its vertical axis, in perspective.
    const QSizeF size(width(), height());
    // The disc is laid out about the origin, from -27 to 27, so the turn comes first and the move
    // to the widget's middle second. At 90 degrees it is seen edge on, and at 180 from behind,
    // with the symbol reversed.
    painter.setTransform(Tilt::rotation(turn_->value(), Tilt::Axis::vertical, size, kPerspective) *
                         QTransform::fromTranslate(size.width() / 2, size.height() / 2));
    const QRectF disc(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    QColor fill(Qt::white);
    fill.setAlphaF(static_cast<float>(kDiscOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    const int box = SymbolIcons::glyphBox(kSymbolSize);
    painter.drawPixmap(QPointF(-box / 2.0, -box / 2.0),
                       SymbolIcons::tinted(QStringLiteral("arrow.trianglehead.2.clockwise.rotate.90"), QSize(box, box),
                                           Palette::chrome().in(this), devicePixelRatioF()));
}
