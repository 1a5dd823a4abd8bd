/*
 * Paints the film strip and turns mouse presses on its handles into new trim times. A press picks
 * a handle through pressAt, moves go through TrimDrag, and the result is written to the editor
 * state, whose change signals bring the repaint. Painting and hit testing both take their
 * positions from geometryNow, so they agree on where the handles lie. Frames arrive separately:
 * the first show or a new file starts the loader, and its signal hands over the images.
 */
#include "editor_ui/trim/trim_strip.h"

#include "editing/trim_thumbnail_loader.h"
#include "editor_ui/editor_state.h"
#include "ui/controls/accent_tick.h"
#include "ui/painting/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kHandleRadius = 4;
constexpr double kGripWidth = 1.5;
constexpr double kGripHeight = 14;
constexpr double kGripGap = 2;
constexpr double kGripOpacity = 0.55;
constexpr double kPlayheadWidth = 2;
constexpr double kPlayheadInset = 6;  // the line is this much shorter than the strip

QColor black(double opacity) {
    QColor colour(Qt::black);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

}  // namespace

TrimStrip::TrimStrip(EditorState& state, QWidget* parent)
    : QWidget(parent), state_(state), loader_(new TrimThumbnailLoader(this)) {
    setObjectName(QStringLiteral("trimStrip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::lround(stripHeight_)));
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(false);
    connect(&state_, &EditorState::trimStartChanged, this, qOverload<>(&QWidget::update));
    connect(&state_, &EditorState::trimEndChanged, this, qOverload<>(&QWidget::update));
    connect(&state_, &EditorState::durationChanged, this, qOverload<>(&QWidget::update));
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
    connect(loader_, &TrimThumbnailLoader::loaded, this,
            [this](const QString& path, std::uint64_t, const std::vector<QImage>& frames) {
                // A result for a file that has since been replaced is dropped, or its frames would
                // appear under the new one.
                if (path != url_) return;
                thumbnails_ = frames;
                update();
                Q_EMIT thumbnailsLoaded();
            });
}

TrimStrip::~TrimStrip() = default;

void TrimStrip::setUrl(const QString& url) {
    if (url == url_) return;
    url_ = url;
    // The frames of the file before never stay under the new one.
    thumbnails_.clear();
    update();
    if (shown_) {
        startLoad();
    } else {
        // Not shown yet, so no load is started; showEvent will load whichever file is set by then.
        loader_->cancel();
    }
}

double TrimStrip::duration() const { return state_.duration(); }
// The setters only write to the state. The redraw follows from its change signals, connected in
// the constructor.
void TrimStrip::setDuration(double seconds) { state_.setDuration(seconds); }
double TrimStrip::start() const { return state_.trimStart(); }
void TrimStrip::setStart(double seconds) { state_.setTrimStart(seconds); }
double TrimStrip::end() const { return state_.trimEnd(); }
void TrimStrip::setEnd(double seconds) { state_.setTrimEnd(seconds); }

void TrimStrip::setPlayhead(std::optional<double> seconds) {
    if (playhead_ == seconds) return;
    playhead_ = seconds;
    update();
}

void TrimStrip::setHandleWidth(double width) {
    handleWidth_ = width;
    // minimumSizeHint depends on the handle width, 29 px for handles of 14, so the layout has to
    // ask again.
    updateGeometry();
    update();
}

void TrimStrip::setStripHeight(double height) {
    stripHeight_ = height;
    setFixedHeight(static_cast<int>(std::lround(stripHeight_)));
    update();
}

TrimGeometry TrimStrip::geometryNow() const {
    return TrimGeometry::of(width(), stripHeight_, handleWidth_, duration(), start(), end(), playhead_);
}

std::vector<QRectF> TrimStrip::cells() const {
    std::vector<QRectF> cells;
    if (thumbnails_.empty()) return cells;
    // Cells may have fractional widths: 8 frames over 500 px get 62.5 px each, leaving no gap at
    // the right end.
    const double cell = double(width()) / double(thumbnails_.size());
    for (std::size_t i = 0; i < thumbnails_.size(); ++i) cells.emplace_back(cell * double(i), 0, cell, stripHeight_);
    return cells;
}

QSize TrimStrip::sizeHint() const {
    return {200, static_cast<int>(std::lround(stripHeight_))};
}

QSize TrimStrip::minimumSizeHint() const {
    return {static_cast<int>(std::ceil(2 * handleWidth_ + 1)), static_cast<int>(std::lround(stripHeight_))};
}

void TrimStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again after each hiding; the flag keeps the frames from being loaded anew
    // every time.
    if (!shown_) {
        shown_ = true;
        startLoad();
    }
}

void TrimStrip::startLoad() {
    if (url_.isEmpty()) {
        // Stops a load still running for the file set before.
        loader_->cancel();
        return;
    }
    loader_->load(url_);
}

// Later parts cover earlier ones: film, shades, frame, handles, playhead. The end handle is
// painted after the start handle, which pressAt relies on when the two overlap.
void TrimStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const TrimGeometry g = geometryNow();

    paintFilm(painter, g);
    painter.fillRect(g.leftShade(), black(kShadeOpacity));
    painter.fillRect(g.rightShade(), black(kShadeOpacity));

    QPen outline(Palette::accent(), kFrameLine);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(g.frame(), kRadius, kRadius);

    paintHandle(painter, g.startHandle());
    paintHandle(painter, g.endHandle());

    if (g.playheadX) {
        // In a strip 52 px high the line runs from 3 to 49, centred on playheadX.
        const QRectF line(*g.playheadX - kPlayheadWidth / 2, kPlayheadInset / 2, kPlayheadWidth,
                          g.height - kPlayheadInset);
        painter.setPen(Qt::NoPen);
        // A soft dark halo so the line reads over light frames.
        for (int ring = 2; ring >= 1; --ring) {
            // The rings overlap: the outer pixel gets 25 % black, while the one next to the line
            // gets both layers, about 44 %.
            painter.setBrush(black(0.5 / 2.0));
            painter.drawRoundedRect(line.adjusted(-ring, -ring, ring, ring), 1 + ring, 1 + ring);
        }
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(line, kPlayheadWidth / 2, kPlayheadWidth / 2);
    }
}

void TrimStrip::paintFilm(QPainter& painter, const TrimGeometry& g) const {
    const QRectF film(0, 0, g.width, g.height);
    QPainterPath clip;
    clip.addRoundedRect(film, kRadius, kRadius);
    painter.save();
    painter.setClipPath(clip);
    if (thumbnails_.empty()) {
        painter.fillRect(film, Palette::recess().in(this));
    } else {
        // cells() gives one rectangle per thumbnail in the same order, so the index can run
        // alongside it.
        for (std::size_t i = 0; const QRectF& cell : cells()) {
            const QImage& image = thumbnails_[i++];
            // Fill the cell keeping the frame's shape; what overflows is cut.
            const QSizeF scaled = QSizeF(image.size()).scaled(cell.size(), Qt::KeepAspectRatioByExpanding);
            // A 160×90 frame in a 50×52 cell is scaled to about 92×52, and some 21 px are cut from
            // each side.
            const QRectF target(cell.center().x() - scaled.width() / 2, cell.center().y() - scaled.height() / 2,
                                scaled.width(), scaled.height());
            // Saved for each cell, since clips intersect: without the restore, the next cell would
            // be clipped to nothing. Intersecting also keeps the film's rounded corners.
            painter.save();
            painter.setClipRect(cell, Qt::IntersectClip);
            painter.drawImage(target, image);
            painter.restore();
        }
    }
    painter.restore();
}

void TrimStrip::paintHandle(QPainter& painter, const QRectF& rect) const {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accent());
    painter.drawRoundedRect(rect, kHandleRadius, kHandleRadius);
    painter.setBrush(black(kGripOpacity));
    // The two bars and their gap take 5 px, so in a 14 px handle at x 0 the bars start at 4.5 and
    // 8.
    const double pair = 2 * kGripWidth + kGripGap;
    const double left = rect.center().x() - pair / 2;
    const double top = rect.center().y() - kGripHeight / 2;
    for (const double x : {left, left + kGripWidth + kGripGap}) {
        painter.drawRoundedRect(QRectF(x, top, kGripWidth, kGripHeight), kGripWidth / 2, kGripWidth / 2);
    }
}

void TrimStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt(event->position())) {
        // An ignored press travels on to the parent widgets.
        event->ignore();
        return;
    }
    event->accept();
}

bool TrimStrip::pressAt(QPointF at) {
    const TrimGeometry g = geometryNow();
    // The end handle lies over the start handle: it takes a press on both.
    if (g.endHitArea().contains(at)) {
        dragging_ = TrimDrag::Handle::end;
    } else if (g.startHitArea().contains(at)) {
        dragging_ = TrimDrag::Handle::start;
    } else {
        return false;
    }
    // Movement is measured from this point. Resetting the drag makes it pass the slop again and
    // latch the handle's time afresh.
    pressAt_ = at;
    drag_.ended();
    return true;
}

bool TrimStrip::event(QEvent* event) {
    // A new parent or a show can mean a different chain of ancestors, so the filters are set up
    // again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) watchAncestors();
    return QWidget::event(event);
}

void TrimStrip::watchAncestors() {
    // Filters come off the old ancestors first, so that a former parent no longer starts drags
    // here. An ancestor destroyed meanwhile has left a null pointer and is skipped.
    for (const QPointer<QWidget>& ancestor : std::as_const(watched_))
        if (ancestor) ancestor->removeEventFilter(this);
    watched_.clear();
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        watched_.append(ancestor);
        // Mouse events do not travel past a window, so nothing above it needs watching.
        if (ancestor->isWindow()) break;
    }
}

// A press beside the strip that no widget there took comes up through the
// ancestors; one in a handle's margin starts its drag, and the strip holds
// the mouse until the release.
bool TrimStrip::eventFilter(QObject* watched, QEvent* event) {
    // The type is checked before the cast below. While a drag is under way, further presses pass
    // through untouched.
    if (event->type() != QEvent::MouseButtonPress || dragging_ || !isVisible() || !isEnabled())
        return QWidget::eventFilter(watched, event);
    auto* press = static_cast<QMouseEvent*>(event);
    // The event's own position is in the ancestor's coordinates, so the strip's are worked out
    // from the global one.
    const QPointF at = mapFromGlobal(press->globalPosition());
    // pressAt comes last because it starts the drag; the tests before it let through only left
    // presses outside the strip. Presses inside have already been offered to mousePressEvent.
    if (press->button() != Qt::LeftButton || rect().contains(at.toPoint()) || !pressAt(at))
        return QWidget::eventFilter(watched, event);
    grabbed_ = true;
    // The press was delivered to an ancestor, which would otherwise receive the moves and the
    // release too.
    grabMouse();
    press->accept();
    return true;
}

void TrimStrip::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        event->ignore();
        return;
    }
    const TrimGeometry g = geometryNow();
    const std::optional<double> moved =
        drag_.moved(*dragging_, event->position() - pressAt_, duration(), g.usable, start(), end());
    if (moved) {
        if (*dragging_ == TrimDrag::Handle::start) {
            setStart(*moved);
            // The time is read back from the state, so listeners hear the value it now holds.
            Q_EMIT scrubbed(start());
        } else {
            setEnd(*moved);
            Q_EMIT scrubbed(end());
        }
    }
    event->accept();
}

void TrimStrip::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button does not end the drag.
    if (!dragging_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_.reset();
    drag_.ended();
    // Only a drag begun in the outer margin took the mouse explicitly; for a press inside the
    // strip Qt ends its own grab.
    if (std::exchange(grabbed_, false)) releaseMouse();
    event->accept();
}
