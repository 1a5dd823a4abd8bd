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

    ScrollStitcher::Outcome add(uint64_t forGeneration, const QImage& grabbed) {
        if (forGeneration != generation) {
            stitcher.reset();
            generation = forGeneration;
        }
        return stitcher.add(grabbed);
    }
};

struct ScrollingCapture::SampleResult {
    uint64_t generation = 0;
    ScrollStitcher::Outcome outcome;
    // Where the frame showed our panel, as a share of the frame; that frame is not stitched.
    std::optional<QRectF> panel;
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
    region_ = region;
    displayID_ = displayID;
    leftOut_.reset();
    panelLook_ = {};
    if (!worker_) worker_ = std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.screen.scrolling"));
    setCapturing(true);
    // On the next turn of the loop: whoever shows a panel for the capture
    // can still say which part of the region it covers.
    poll_.start(0);
}

void ScrollingCapture::leaveOut(const QRectF& covered) {
    assertMainThread();
    leftOut_ = covered;
}

void ScrollingCapture::leaveOutWhereShown(std::function<QImage()> look, qreal margin) {
    assertMainThread();
    panelLook_ = std::move(look);
    panelMargin_ = margin;
}

void ScrollingCapture::leaveOutPanelSeen(const QRectF& share) {
    if (!region_) return;
    const QRectF frame = framed(*region_, leftOut_);
    const QRectF covered(frame.x() + share.x() * frame.width(), frame.y() + share.y() * frame.height(),
                         share.width() * frame.width(), share.height() * frame.height());
    leftOut_ = covered.adjusted(-panelMargin_, -panelMargin_, panelMargin_, panelMargin_);
    panelLook_ = {};
    // Every frame so far is of the whole region, the panel perhaps in it:
    // the capture starts again with frames that leave it out.
    ++generation_;
    setPieces({});
    setStitched(std::nullopt);
    setFrameCount(0);
}

QRectF ScrollingCapture::framed(const QRectF& region, const std::optional<QRectF>& leftOut) {
    if (!leftOut || !leftOut->intersects(region)) return region;
    const QRectF above(region.left(), region.top(), region.width(), std::max<qreal>(0, leftOut->top() - region.top()));
    const QRectF below(region.left(), leftOut->bottom(), region.width(),
                       std::max<qreal>(0, region.bottom() - leftOut->bottom()));
    return above.height() >= below.height() ? above : below;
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
    std::optional<QImage> stitch;
    if (pieces_.size() == 1) {
        stitch = pieces_.front();
    } else if (stitched_) {
        stitch = stitched_;
    } else {
        stitch = ScrollStitcher::join(pieces_);
    }
    if (stitch && leftOut_) return endedWhole(*stitch);
    return stitch;
}

QImage ScrollingCapture::endedWhole(const QImage& stitch) const {
    if (!region_ || pieces_.isEmpty()) return stitch;
    // What was left out lay above the frames: the page's start, scrolled away by now.
    if (framed(*region_, leftOut_).top() > region_->top()) return stitch;
    const std::optional<Target> where = target(*region_);
    if (!where) return stitch;
    const auto grabbed = capture_.grab(where->monitor, where->pixels);
    if (!grabbed) return stitch;
    const QImage whole = ScrollStitcher::inPixelFormat(*grabbed);
    const QImage& last = pieces_.back();
    if (whole.width() != last.width() || whole.height() <= last.height() || stitch.width() != last.width()) {
        return stitch;
    }
    const auto lastRows = ScrollStitcher::rows(last);
    const auto wholeRows = ScrollStitcher::rows(whole);
    if (!lastRows || !wholeRows) return stitch;
    // Where the whole region starts in the stitch: where the last piece does
    // when the page stayed put since, else as far down as they overlap.
    int start = 0;
    if (std::equal(lastRows->begin(), lastRows->end(), wholeRows->begin())) {
        start = stitch.height() - last.height();
    } else if (const std::optional<int> shared = ScrollStitcher::overlap(*lastRows, *wholeRows)) {
        start = stitch.height() - *shared;
    } else {
        return stitch;
    }
    QImage ended(stitch.width(), start + whole.height(), kPixelFormat);
    if (ended.isNull()) return stitch;
    ScrollStitcher::copyRows(ScrollStitcher::inPixelFormat(stitch), 0, ended, 0, start);
    ScrollStitcher::copyRows(whole, 0, ended, start, whole.height());
    return ended;
}

void ScrollingCapture::cancel() {
    assertMainThread();
    stop();
    setPieces({});
    setStitched(std::nullopt);
}

void ScrollingCapture::sample() {
    const uint64_t generation = generation_;
    if (!isCapturing_) return;
    const std::optional<Target> where = region_ ? target(framed(*region_, leftOut_)) : std::nullopt;
    if (!where) {
        scheduleNext(generation);
        return;
    }
    // Drawn here, on the main thread, as the panel shows now.
    const QImage panel = panelLook_ && !leftOut_ ? panelLook_() : QImage();
    worker_->post([this, generation, number = where->monitor, pixels = where->pixels, stitcher = stitcher_,
                   &capture = capture_, panel] {
        SampleResult result{generation, {}, std::nullopt};
        if (auto grabbed = capture.grab(number, pixels)) {
            const std::optional<QRect> shown = panel.isNull() ? std::nullopt : PictureSearch::find(*grabbed, panel);
            if (shown) {
                const QSizeF size(grabbed->size());
                result.panel = QRectF(shown->x() / size.width(), shown->y() / size.height(),
                                      shown->width() / size.width(), shown->height() / size.height());
            } else {
                result.outcome = stitcher->add(generation, *grabbed);
            }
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
    return Target{display->monitor.number, pixels};
}

void ScrollingCapture::apply(const SampleResult& result) {
    if (result.generation != generation_) return;
    if (result.panel) {
        leaveOutPanelSeen(*result.panel);
        scheduleNext(generation_);
        return;
    }
    if (result.outcome.kept) {
        QList<QImage> pieces = pieces_;
        pieces.append(result.outcome.frame);
        setPieces(std::move(pieces));
        setFrameCount(static_cast<int>(pieces_.size()));
        setStitched(result.outcome.stitched);
    }
    scheduleNext(result.generation);
}

void ScrollingCapture::scheduleNext(uint64_t generation) {
    if (generation != generation_ || !isCapturing_) return;
    poll_.start(TimeScale::milliseconds(kSampleGapSeconds));
}

// ---- Published state ----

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
