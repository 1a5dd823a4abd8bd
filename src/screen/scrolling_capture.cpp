#include "screen/scrolling_capture.h"

#include "core/serial_work_queue.h"
#include "core/time_scale.h"
#include "imaging/picture_search.h"
#include "platform/screen/display_map.h"
#include "platform/screen/screen_capture_service.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "screen/scroll_stitcher.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSampleGapSeconds = 0.16;
// The scale of a display no screen of ours matches.
constexpr qreal kUnknownScale = 2;
constexpr QImage::Format kPixelFormat = ScrollStitcher::kPixelFormat;

}  // namespace

// The worker's stitcher, and the capture it is stitching.
struct ScrollingCapture::Stitcher {
    uint64_t generation = 0;
    ScrollStitcher stitcher;

    ScrollStitcher::Outcome add(uint64_t forGeneration, const QImage& grabbed, const std::optional<QRect>& panel) {
        if (forGeneration != generation) {
            stitcher.reset();
            generation = forGeneration;
        }
        stitcher.setPanel(panel);
        return stitcher.add(grabbed);
    }
};

struct ScrollingCapture::SampleResult {
    uint64_t generation = 0;
    ScrollStitcher::Outcome outcome;
    // Where our panel stands in the frame (its pixels), when it does.
    std::optional<QRect> panel;
    // The panel was found in this frame, not known before.
    bool panelFound = false;
    qreal scale = 1;
};

ScrollingCapture::ScrollingCapture(ScreenCaptureService& capture, QObject* parent)
    : ScrollingCapturing(parent), capture_(capture), stitcher_(std::make_shared<Stitcher>()) {
    poll_.setSingleShot(true);
    // The gap is a minimum: a coarse timer could end it early.
    poll_.setTimerType(Qt::PreciseTimer);
    connect(&poll_, &QTimer::timeout, this, &ScrollingCapture::sample);
}

ScrollingCapture::~ScrollingCapture() = default;

// ---- The capture ----

void ScrollingCapture::begin(const QRectF& region, uint32_t displayID) {
    assertMainThread();
    if (isCapturing_) return;
    ++generation_;
    setPieces({});
    setStitched(std::nullopt);
    setFrameCount(0);
    setHint(ScrollHint::none);
    region_ = region;
    displayID_ = displayID;
    leftOut_.reset();
    panelLook_ = {};
    lastPieceShown_.reset();
    cleanFrom_ = 0;
    cleanRows_ = 0;
    if (!worker_) worker_ = std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.screen.scrolling"));
    setCapturing(true);
    poll_.start(0);
}

void ScrollingCapture::leaveOut(const QRectF& covered) {
    assertMainThread();
    leftOut_ = covered;
    restartUntilFirstFrame();
}

void ScrollingCapture::leaveOutWhereShown(std::function<PanelLook()> look, qreal margin) {
    assertMainThread();
    panelLook_ = std::move(look);
    panelMargin_ = margin;
    restartUntilFirstFrame();
}

void ScrollingCapture::restartUntilFirstFrame() {
    if (!isCapturing_ || !pieces_.isEmpty()) return;
    ++generation_;
    poll_.start(0);
}

void ScrollingCapture::stop() {
    assertMainThread();
    poll_.stop();
    const uint64_t stopped = generation_;
    // A sample still on its way belongs to a capture that is over.
    ++generation_;
    // The worker's copy of the frames and stitch is of no more use.
    if (worker_) {
        worker_->post([stitcher = stitcher_, stopped] {
            if (stitcher->generation == stopped) stitcher->stitcher.reset();
        });
    }
    setCapturing(false);
}

std::optional<QImage> ScrollingCapture::finish() {
    assertMainThread();
    stop();
    if (pieces_.isEmpty()) return std::nullopt;
    std::optional<QImage> stitch = stitched_;
    // Joined afresh, a stitch would not know where our panel stood.
    if (!stitch && !lastPieceShown_ && !leftOut_) stitch = ScrollStitcher::join(pieces_);
    if (!stitch) return std::nullopt;
    if (leftOut_) return endedWhole(*stitch);
    return stitch;
}

std::optional<QImage> ScrollingCapture::endedWhole(const QImage& stitch) const {
    // Without the whole region, the part of the stitch our panel never covered.
    const int from = std::clamp(cleanFrom_, 0, stitch.height());
    const int clean = std::clamp(cleanRows_, from, stitch.height());
    const auto cut = [&]() -> std::optional<QImage> {
        if (clean <= from) return std::nullopt;
        if (from == 0 && clean == stitch.height()) return stitch;
        return stitch.copy(0, from, stitch.width(), clean - from);
    };
    if (!region_ || pieces_.isEmpty()) return cut();
    const std::optional<Target> where = target(*region_);
    if (!where) return cut();
    const auto grabbed = capture_.grab(where->monitor, where->pixels);
    if (!grabbed) return cut();
    const QImage whole = ScrollStitcher::inPixelFormat(*grabbed);
    const QImage& last = pieces_.back();
    if (whole.width() != last.width() || whole.height() != last.height() || stitch.width() != last.width()) {
        return cut();
    }
    const auto lastRows = ScrollStitcher::frameRows(last, lastPieceShown_, lastPieceShown_);
    const auto wholeRows = ScrollStitcher::frameRows(whole, std::nullopt, lastPieceShown_);
    if (!lastRows || !wholeRows) return cut();
    // Where the whole region starts in the stitch: where the last piece does
    // when the page stayed put since, else as far down as they overlap.
    int start = 0;
    if (ScrollStitcher::still(*lastRows, *wholeRows)) {
        start = stitch.height() - last.height();
    } else if (const std::optional<int> shared = ScrollStitcher::overlap(*lastRows, *wholeRows)) {
        start = stitch.height() - *shared;
    } else {
        return cut();
    }
    // Above the whole region, the stitch must hold no pixel of the panel.
    if (start > clean || start < from) return cut();
    // Rows the panel hid at the very top, before any frame saw them, are left out.
    QImage ended(stitch.width(), start - from + whole.height(), kPixelFormat);
    if (ended.isNull()) return cut();
    ScrollStitcher::copyRows(ScrollStitcher::inPixelFormat(stitch), from, ended, 0, start - from);
    ScrollStitcher::copyRows(whole, 0, ended, start - from, whole.height());
    return ended;
}

void ScrollingCapture::cancel() {
    assertMainThread();
    stop();
    setPieces({});
    setStitched(std::nullopt);
}

std::optional<QRect> ScrollingCapture::panelInFrame(const Target& where) const {
    if (!leftOut_ || !region_) return std::nullopt;
    const QRectF inRegion = leftOut_->translated(-region_->topLeft());
    const qreal scale = where.scale;
    // Whole pixels, rounded outward: a part-covered pixel is the panel's.
    const QRect pixels = QRectF(inRegion.x() * scale, inRegion.y() * scale, inRegion.width() * scale,
                                inRegion.height() * scale)
                             .toAlignedRect();
    const QRect shown = pixels.intersected(QRect(QPoint(0, 0), where.pixels.size()));
    if (shown.isEmpty()) return std::nullopt;
    return shown;
}

void ScrollingCapture::sample() {
    const uint64_t generation = generation_;
    if (!isCapturing_) return;
    const std::optional<Target> where = region_ ? target(*region_) : std::nullopt;
    if (!where) {
        scheduleNext(generation);
        return;
    }
    const std::optional<QRect> panel = panelInFrame(*where);
    // Drawn here, on the main thread, as the panel shows now.
    const PanelLook look = panelLook_ && !leftOut_ ? panelLook_() : PanelLook{};
    const int margin = int(std::ceil(panelMargin_ * where->scale));
    worker_->post([this, generation, at = *where, stitcher = stitcher_, &capture = capture_, panel, look, margin] {
        SampleResult result{generation, {}, panel, false, at.scale};
        if (auto grabbed = capture.grab(at.monitor, at.pixels)) {
            if (!look.part.isNull()) {
                if (const std::optional<QRect> part = PictureSearch::find(*grabbed, look.part)) {
                    const QRect whole(part->topLeft() + look.panel.topLeft(), look.panel.size());
                    result.panel = whole.adjusted(-margin, -margin, margin, margin).intersected(grabbed->rect());
                    result.panelFound = true;
                }
            }
            result.outcome = stitcher->add(generation, *grabbed, result.panel);
        }
        QMetaObject::invokeMethod(this, [this, result] { apply(result); }, Qt::QueuedConnection);
    });
}

std::optional<ScrollingCapture::Target> ScrollingCapture::target(const QRectF& area) const {
    if (!displayID_) return std::nullopt;
    const auto content = capture_.shareableContent();
    if (!content) return std::nullopt;
    const DisplayMap map(content->monitors, QGuiApplication::screens());
    const DisplayMap::Display* display = map.display(*displayID_);
    if (!display && !map.displays().empty()) display = &map.displays().front();
    if (!display) return std::nullopt;
    const qreal scale = display->screen ? display->scale : kUnknownScale;
    // Whole pixels, truncated toward zero.
    const QRect pixels(static_cast<int>(area.x() * scale), static_cast<int>(area.y() * scale),
                       static_cast<int>(area.width() * scale), static_cast<int>(area.height() * scale));
    return Target{display->monitor.number, pixels, scale};
}

void ScrollingCapture::apply(const SampleResult& result) {
    if (result.generation != generation_) return;
    if (result.panelFound && region_ && result.panel) {
        // From now on every frame leaves it out, and nothing more is searched.
        const QRectF inRegion(result.panel->x() / result.scale, result.panel->y() / result.scale,
                              result.panel->width() / result.scale, result.panel->height() / result.scale);
        leftOut_ = inRegion.translated(region_->topLeft());
        panelLook_ = {};
    }
    switch (result.outcome.verdict) {
    case ScrollStitcher::Verdict::kept:
    case ScrollStitcher::Verdict::still:
        setHint(ScrollHint::none);
        break;
    case ScrollStitcher::Verdict::lost:
        // Only a frame there was one to continue can fail to continue it.
        if (!pieces_.isEmpty()) setHint(ScrollHint::scrollSlower);
        break;
    case ScrollStitcher::Verdict::tooLittle:
        break;
    }
    if (result.outcome.kept) {
        lastPieceShown_ = result.panel;
        cleanFrom_ = result.outcome.cleanFrom;
        cleanRows_ = result.outcome.cleanRows;
        QList<QImage> pieces = pieces_;
        pieces.append(result.outcome.frame);
        setPieces(std::move(pieces));
        // The stitch before the count: who follows the count sees it ready.
        setStitched(result.outcome.stitched);
        setFrameCount(static_cast<int>(pieces_.size()));
    }
    scheduleNext(result.generation);
}

void ScrollingCapture::scheduleNext(uint64_t generation) {
    if (generation != generation_ || !isCapturing_) return;
    poll_.start(TimeScale::milliseconds(kSampleGapSeconds));
}

// ---- Published state ----

void ScrollingCapture::setHint(ScrollHint hint) { setField(this, hint_, hint, &ScrollingCapture::hintChanged); }

void ScrollingCapture::setCapturing(bool capturing) {
    setField(this, isCapturing_, capturing, &ScrollingCapture::isCapturingChanged);
}

void ScrollingCapture::setFrameCount(int count) {
    setField(this, frameCount_, count, &ScrollingCapture::frameCountChanged);
}

void ScrollingCapture::setPieces(QList<QImage> pieces) {
    // The same pictures (not merely equal pixels) are no change.
    const auto samePictures = [](const QList<QImage>& a, const QList<QImage>& b) {
        return std::ranges::equal(a, b, {}, &QImage::cacheKey, &QImage::cacheKey);
    };
    setField(this, pieces_, std::move(pieces), &ScrollingCapture::piecesChanged, samePictures);
}

void ScrollingCapture::setStitched(std::optional<QImage> stitched) {
    // Announced as the picture shown, null for none: a change of that.
    QImage shown = stitchedImage();
    stitched_ = std::move(stitched);
    setField(this, shown, stitchedImage(), &ScrollingCapture::stitchedChanged,
             [](const QImage& a, const QImage& b) { return a.cacheKey() == b.cacheKey(); });
}
