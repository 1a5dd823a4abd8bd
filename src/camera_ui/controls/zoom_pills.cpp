/*
 * Paints a capsule of zoom stops; a click jumps to a stop and a horizontal drag zooms
 * continuously. The zoom itself lives in the state: the mouse handlers write it with setZoom, and
 * zoomChanged answers the state's signal with a new layout and a repaint. The selected pill is
 * larger than the others, so pillSize and pillRect work from the current zoom on every call, and
 * the size hint, hit tests and painting all rest on them. pressAt_, pressGlobal_, dragging_ and
 * dragStart_ carry a press from one mouse event to the next.
 */
#include "camera_ui/controls/zoom_pills.h"

#include "core/orlune_state.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"
#include "ui/painting/scene_backing.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kSpacing = 14;
constexpr double kPaddingX = 14;
constexpr double kPaddingY = 7;
constexpr double kSelectedSide = 40;
constexpr double kPlainSide = 22;
// The selected stop's disc: a faint wash of white on the capsule's backing.
constexpr double kSelectedFillOpacity = 0.1;
constexpr double kUsefulWidthPerZoom = 720;

// Rounds to the nearest whole number and does not cut: 2.7 reads "3".
QString wholeNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return QString::fromLatin1(text);
}

}  // namespace

// The state is kept by reference and must outlive the widget. The stops must not be empty and must
// ascend, as a drag uses the first and the last as its range.
ZoomPills::ZoomPills(OrluneState& state, std::vector<double> stops, QWidget* parent)
    : QWidget(parent), state_(state), stops_(std::move(stops)), dragStart_(state.zoom()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Zoom"));
    connect(&state_, &OrluneState::zoomChanged, this, &ZoomPills::zoomChanged);
}

// A width of 1920 gives about 2.67, so a stop at 2 is within the detail and one at 3 is dimmed.
// Widths below 720 still give 1.
double ZoomPills::maxUsefulZoom(int maxWidth) { return std::max(static_cast<double>(maxWidth) / kUsefulWidthPerZoom, 1.0); }

void ZoomPills::setMaxUsefulZoom(double zoom) {
    if (maxUseful_ == zoom) return;
    maxUseful_ = zoom;
    update();
}

void ZoomPills::zoomChanged(double zoom) {
    // A drag is measured from the zoom of its beginning, whoever set it.
    if (!dragging_) dragStart_ = zoom;
    // The selected pill is larger, so reaching or leaving a stop changes the size hint.
    updateGeometry();
    update();
}

// The first stop within the tolerance wins; between the stops there is none, and every pill is
// plain.
std::optional<int> ZoomPills::selectedIndex() const {
    for (std::size_t i = 0; i < stops_.size(); ++i)
        if (std::abs(state_.zoom() - stops_[i]) < kSelectTolerance) return static_cast<int>(i);
    return std::nullopt;
}

QString ZoomPills::pillLabel(int index) const {
    const QString number = wholeNumber(stops_[static_cast<std::size_t>(index)]);
    return selectedIndex() == index ? number + QChar(0x00D7) : number;
}

bool ZoomPills::isDimmed(int index) const { return stops_[static_cast<std::size_t>(index)] > maxUseful_; }

QString ZoomPills::pillToolTip(int index) const {
    return isDimmed(index) ? tr("Beyond this camera's detail — the image is upscaled.") : QString();
}

QFont ZoomPills::pillFont(bool selected) const {
    return sizedFont(this, selected ? 14.5 : 13, QFont::DemiBold);
}

QSizeF ZoomPills::pillSize(int index) const {
    const bool selected = selectedIndex() == index;
    const QFontMetricsF metrics(pillFont(selected));
    const double side = selected ? kSelectedSide : kPlainSide;
    return {std::max(side, metrics.horizontalAdvance(pillLabel(index))), std::max(side, metrics.height())};
}

// Three stops whose labels fit their minimum sides, one of them selected, need 28 + (40 + 22 + 22)
// + 2 * 14 = 140 points of width; with none selected it is 122.
QSize ZoomPills::sizeHint() const {
    double width = 2 * kPaddingX;
    double height = 0;
    for (int i = 0; i < static_cast<int>(stops_.size()); ++i) {
        const QSizeF pill = pillSize(i);
        width += pill.width() + (i > 0 ? kSpacing : 0);
        height = std::max(height, pill.height());
    }
    return QSizeF(std::ceil(width), std::ceil(height + 2 * kPaddingY)).toSize();
}

QRectF ZoomPills::pillRect(int index) const {
    // The row is centred in the capsule and every pill in its row.
    double contentWidth = 0;
    for (int i = 0; i < static_cast<int>(stops_.size()); ++i) contentWidth += pillSize(i).width() + (i > 0 ? kSpacing : 0);
    double x = (width() - contentWidth) / 2;
    for (int i = 0; i < index; ++i) x += pillSize(i).width() + kSpacing;
    const QSizeF size = pillSize(index);
    return {QPointF(x, (height() - size.height()) / 2), size};
}

void ZoomPills::cancelGesture() {
    pressAt_.reset();
    dragging_ = false;
    dragStart_ = state_.zoom();
}

void ZoomPills::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A press begun before the widget was hidden may never have got its release, so it must not go
    // on now.
    cancelGesture();
}

void ZoomPills::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressAt_ = event->position();
    // The local point finds the pill on release; the global one measures the drag.
    pressGlobal_ = event->globalPosition();
    dragging_ = false;
}

void ZoomPills::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return;
    // Measured on the screen: the capsule itself changes size and moves as
    // the zoom leaves or reaches a stop.
    const QPointF moved = event->globalPosition() - pressGlobal_;
    // The distance only decides when a drag begins. After that it goes on even if the pointer
    // returns to where it started.
    if (!dragging_ && QLineF(QPointF(), moved).length() < kDragDistance) return;
    // Set before setZoom, whose signal comes back to zoomChanged: with the flag still false,
    // dragStart_ would follow the new zoom and the next move would add the same distance again.
    dragging_ = true;
    // Linear between the first and the last stop; vertical movement is ignored.
    const double first = stops_.front();
    const double last = stops_.back();
    // With stops from 1 to 3, a move of half kSweep adds 1: a drag begun at 1.5 reaches 2.5, and a
    // whole kSweep stops at 3.
    state_.setZoom(std::clamp(dragStart_ + (last - first) * moved.x() / kSweep, first, last));
}

void ZoomPills::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt_) return;
    const QPointF start = *pressAt_;
    // The release itself may be the first event past the drag distance; it is then handled as a
    // move and not taken for a click.
    if (!dragging_ && QLineF(pressGlobal_, event->globalPosition()).length() >= kDragDistance) mouseMoveEvent(event);
    const bool dragged = dragging_;
    pressAt_.reset();
    dragging_ = false;
    dragStart_ = state_.zoom();
    if (dragged) return;
    for (int i = 0; i < static_cast<int>(stops_.size()); ++i) {
        // The point of the press decides, not that of the release. A press in a gap or in the
        // padding changes nothing.
        if (pillRect(i).contains(start)) {
            state_.setZoom(stops_[static_cast<std::size_t>(i)]);
            return;
        }
    }
}

bool ZoomPills::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < static_cast<int>(stops_.size()); ++i) {
            // Only a dimmed pill has a tooltip. Anywhere else the loop falls through and a tooltip
            // still on screen is hidden.
            if (pillRect(i).contains(help->pos()) && !pillToolTip(i).isEmpty()) {
                QToolTip::showText(help->globalPos(), pillToolTip(i), this, pillRect(i).toAlignedRect());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void ZoomPills::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The capsule is the scene's backing, which the picture behind hardly
    // shades: the numbers read over a white wall and a dark room alike.
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    SceneBacking::paintCapsule(painter, QRectF(rect()), scheme);
    const QColor selectedFill = QColor::fromRgbF(1, 1, 1, kSelectedFillOpacity);
    const std::optional<int> selected = selectedIndex();
    for (int i = 0; i < static_cast<int>(stops_.size()); ++i) {
        const QRectF pill = pillRect(i);
        const bool isSelected = selected == i;
        if (isSelected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(selectedFill);
            // The shorter side gives the diameter, so a wide label does not stretch the disc.
            const double side = std::min(pill.width(), pill.height());
            painter.drawEllipse(pill.center(), side / 2, side / 2);
        }
        // A stop past the camera's detail fades through its colour, which
        // stays readable on the backing, not through the painter's opacity.
        QColor wanted = isSelected ? Palette::accent() : Palette::chrome().resolved(scheme);
        // The selected stop keeps its full accent colour even past the camera's detail; its
        // tooltip still tells of the upscaling.
        if (!isSelected && isDimmed(i)) wanted.setAlphaF(static_cast<float>(wanted.alphaF() * kDimmedOpacity));
        painter.setPen(SceneBacking::ink(wanted, scheme, isSelected ? selectedFill : QColor(Qt::transparent)));
        painter.setFont(pillFont(isSelected));
        painter.drawText(pill, Qt::AlignCenter, pillLabel(i));
    }
}
