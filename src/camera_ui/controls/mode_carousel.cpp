/*
 * Draws the mode names on a turning drum and turns clicks and swipes into a change of mode. Input
 * writes the mode to the state; the state's modeChanged signal then sends the drum's animated
 * value towards the new index, and changes of that value repaint the wheel. The distance of an
 * index from the drum's value feeds geometry(), from which both the painting and the hit test get
 * an item's place, turn and visibility. Items are laid out around their own centre, and
 * itemTransform puts them on the widget.
 */
#include "camera_ui/controls/mode_carousel.h"

#include "core/orlune_state.h"
#include "ui/animated_value.h"
#include "ui/painting/palette.h"
#include "ui/painting/scene_backing.h"
#include "ui/painting/symbol_icons.h"
#include "ui/tilt.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

constexpr double kAngleStep = 16;
constexpr double kScaleStep = 0.09;
constexpr double kMinScale = 0.82;
constexpr double kOpacityStep = 0.26;
constexpr double kMinOpacity = 0.42;
constexpr double kHiddenBeyond = 2.4;
constexpr double kTextSize = 13;
constexpr double kKerning = 0.7;
constexpr double kWandSize = 8;
constexpr double kSpacing = 5;
constexpr double kPaddingX = 14;
constexpr double kPaddingY = 8;
constexpr double kSelectedFill = 0.1;

int indexOf(CaptureMode mode) {
    const auto found = std::find(kAllCaptureModes.begin(), kAllCaptureModes.end(), mode);
    // A mode outside the list falls back to index 2, so callers get an index they can use.
    return found == kAllCaptureModes.end() ? 2 : static_cast<int>(found - kAllCaptureModes.begin());
}

bool isSimulated(CaptureMode mode) {
    return mode == CaptureMode::sloMo || mode == CaptureMode::portrait || mode == CaptureMode::cinematic;
}

Timing drumSpring() { return Timing::spring(0.38, 0.78); }

}  // namespace

// At d = 1 the item is moved one step, turned by -16 degrees, scaled to 0.91 and given opacity
// 0.74. The scale reaches its floor of 0.82 at d = 2, the opacity its floor of 0.42 near d = 2.23.
// Past 2.4 the opacity drops to 0, which the painting and the hit test take as not there.
ModeCarousel::ItemGeometry ModeCarousel::geometry(double d, double step) {
    const double distance = std::abs(d);
    return ItemGeometry{
        .offset = step * d,
        .angle = -kAngleStep * d,
        .scale = std::max(1 - kScaleStep * distance, kMinScale),
        .opacity = distance > kHiddenBeyond ? 0.0 : std::max(1 - kOpacityStep * distance, kMinOpacity),
        .z = -distance,
    };
}

QColor ModeCarousel::sideInk(ColorScheme scheme, double opacity) {
    QColor faded = Palette::dim().resolved(scheme);
    faded.setAlphaF(static_cast<float>(faded.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return SceneBacking::ink(faded, scheme);
}

// A fifth of the width, at least 62, but maxItemWidth has the last word even when it is below 62.
// With a maxItemWidth of 90, a width of 260 gives 62, 400 gives 80 and 600 gives 90.
double ModeCarousel::step(double width, double maxItemWidth) { return std::min(std::max(width / 5, kMinStep), maxItemWidth); }

ModeCarousel::ModeCarousel(OrluneState& state, double maxItemWidth, QWidget* parent)
    : QWidget(parent), state_(state), maxItemWidth_(maxItemWidth), drum_(new AnimatedValue(indexOf(state.mode()), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(kHeight);
    setAccessibleName(tr("Capture mode"));
    connect(&state_, &OrluneState::modeChanged, this, &ModeCarousel::modeChanged);
    connect(&state_, &OrluneState::isRecordingChanged, this, &ModeCarousel::busyChanged);
    connect(drum_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    busyChanged();
}

bool ModeCarousel::isBusy() const { return state_.isRecording(); }

double ModeCarousel::drumPosition() const { return drum_->value(); }

QSize ModeCarousel::sizeHint() const { return {static_cast<int>(5 * maxItemWidth_), kHeight}; }

void ModeCarousel::modeChanged(CaptureMode mode) {
    drum_->animateTo(indexOf(mode), drumSpring());
    // Needed besides the repaints the drum causes: the accent, the selected fill and the wand
    // follow the state's mode at once, before the drum has moved.
    update();
}

void ModeCarousel::busyChanged() {
    setCursor(isBusy() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // A press held while a recording starts or ends is dropped, so its release selects nothing.
    pressAt_.reset();
    update();
}

QFont ModeCarousel::labelFont() const {
    QFont font = QWidget::font();
    font.setPixelSize(static_cast<int>(kTextSize));
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kKerning);
    return font;
}

bool ModeCarousel::showsWand(int index) const {
    const CaptureMode mode = kAllCaptureModes[static_cast<std::size_t>(index)];
    return mode == state_.mode() && isSimulated(mode);
}

// The wand widens an item by its gap and glyph, so a name's size can change when it becomes
// selected. paintEvent lays out text and wand with the same amounts, and the two must be kept in
// step.
QSizeF ModeCarousel::itemSize(int index) const {
    const QFontMetricsF metrics(labelFont());
    double width = metrics.horizontalAdvance(label(kAllCaptureModes[static_cast<std::size_t>(index)]));
    if (showsWand(index)) width += kSpacing + SymbolIcons::glyphBox(kWandSize);
    return {width + 2 * kPaddingX, metrics.height() + 2 * kPaddingY};
}

QTransform ModeCarousel::itemTransform(int index) const {
    const double d = index - drum_->value();
    const ItemGeometry placed = geometry(d, step(width(), maxItemWidth_));
    // Turned first, then scaled, then moved out from the middle.
    return Tilt::rotation(placed.angle, Tilt::Axis::vertical, itemSize(index), kPerspective) *
           QTransform::fromScale(placed.scale, placed.scale) *
           QTransform::fromTranslate(width() / 2.0 + placed.offset, height() / 2.0);
}

QRectF ModeCarousel::itemBounds(int index) const {
    const QSizeF size = itemSize(index);
    // The box is described around the item's own centre, which the transform carries to its place;
    // mapRect gives the upright rectangle around the turned outline.
    return itemTransform(index).mapRect(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size));
}

// Tries the names from the nearest to the middle outwards, since nearer ones are drawn over
// farther ones. The point is taken back through the item's transform and tested against the
// unturned box, so a corner of itemBounds that lies outside the turned shape does not count.
std::optional<int> ModeCarousel::itemAt(QPointF point) const {
    std::vector<int> order(kAllCaptureModes.size());
    std::iota(order.begin(), order.end(), 0);
    const double centre = drum_->value();
    std::stable_sort(order.begin(), order.end(),
                     [centre](int a, int b) { return std::abs(a - centre) < std::abs(b - centre); });
    for (const int index : order) {
        // The opacity does not depend on the step, so 0 will do for it here.
        if (geometry(index - centre, 0).opacity <= 0) continue;
        bool invertible = false;
        const QTransform inverse = itemTransform(index).inverted(&invertible);
        // Without an inverse the item is flattened to a line or a point and has no area to hit.
        if (!invertible) continue;
        const QSizeF size = itemSize(index);
        if (QRectF(QPointF(-size.width() / 2, -size.height() / 2), size).contains(inverse.map(point))) return index;
    }
    return std::nullopt;
}

void ModeCarousel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressAt_ = event->position();
}

void ModeCarousel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt_) return;
    const QPointF start = *pressAt_;
    pressAt_.reset();
    if (isBusy()) return;
    const int current = indexOf(state_.mode());
    const QPointF moved = event->position() - start;
    if (QLineF(QPointF(), moved).length() >= kSwipeDistance) {
        // Only the end of a swipe counts, and it moves one step: to the next
        // mode for a swipe to the left, else to the previous one.
        const int next = current + (moved.x() < 0 ? 1 : -1);
        // From index 0 a swipe to the right gives -1, which fails the range test and leaves the
        // mode alone.
        if (next >= 0 && next < static_cast<int>(kAllCaptureModes.size()))
            state_.setMode(kAllCaptureModes[static_cast<std::size_t>(next)]);
        return;
    }
    // The name is looked up where the press began, not where it ended, which may be nearly 12
    // away. The drum's place is the one at the release.
    if (const std::optional<int> hit = itemAt(start))
        state_.setMode(kAllCaptureModes[static_cast<std::size_t>(*hit)]);
}

void ModeCarousel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const double wheelOpacity = isBusy() ? kBusyOpacity : 1.0;
    const double centre = drum_->value();
    const double itemStep = step(width(), maxItemWidth_);
    const int selected = indexOf(state_.mode());
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QColor selectedFill = QColor::fromRgbF(1, 1, 1, kSelectedFill);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    // Made for the backing with the selected fill over it, as that is what the accent text lies
    // on.
    const QColor accent = SceneBacking::ink(Palette::accent(), scheme, selectedFill);

    std::vector<int> order(kAllCaptureModes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return geometry(a - centre, itemStep).z < geometry(b - centre, itemStep).z;
    });
    for (const int index : order) {
        const ItemGeometry placed = geometry(index - centre, itemStep);
        if (placed.opacity <= 0) continue;
        const QSizeF size = itemSize(index);
        const QRectF box(QPointF(-size.width() / 2, -size.height() / 2), size);
        painter.setTransform(itemTransform(index));
        // Each name rests on a backing of its own: the band's glass takes its
        // shade from the picture, the backing hardly does. A side name fades
        // through its colour, which stays readable on it, not through the
        // painter's opacity.
        painter.setOpacity(wheelOpacity);
        SceneBacking::paintCapsule(painter, box, scheme);
        const bool isSelected = index == selected;
        if (isSelected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(selectedFill);
            painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        }
        const QColor colour = isSelected ? accent : sideInk(scheme, placed.opacity);
        const QString text = label(kAllCaptureModes[static_cast<std::size_t>(index)]);
        const double textWidth = metrics.horizontalAdvance(text);
        const QRectF content = box.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
        painter.setFont(font);
        painter.setPen(colour);
        // The extra 1 keeps rounding from clipping the last letter.
        painter.drawText(QRectF(content.left(), content.top(), textWidth + 1, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        if (showsWand(index)) {
            const int wand = SymbolIcons::glyphBox(kWandSize);
            const QPixmap glyph =
                SymbolIcons::tinted(QStringLiteral("wand.and.stars"), QSize(wand, wand), colour, devicePixelRatioF());
            painter.drawPixmap(QPointF(content.left() + textWidth + kSpacing, content.center().y() - wand / 2.0), glyph);
        }
    }
}
