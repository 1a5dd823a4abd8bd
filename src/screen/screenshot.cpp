#include "screen/screenshot.h"

#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "core/captured_asset.h"
#include "core/still_writer.h"
#include "core/time_scale.h"
#include "core/when_ready.h"
#include "imaging/codecs/png_encoder.h"
#include "library/photo_library.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/files/no_replace_move.h"
#include "platform/screen/display_map.h"
#include "platform/system/free_memory.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "screen/own_windows.h"
#include "screen/scrolling_capturing.h"
#include "screen/shot_examining.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

Q_LOGGING_CATEGORY(lcScreenshot, "com.renholt.tamsel.screenshot")

// The overlay of a pick leaves the screen before anything is grabbed.
constexpr double kAfterPickSeconds = 0.12;
constexpr int kShotsKept = 4;
constexpr double kMinimumWindowSide = 120;
// Larger than any picture: all of it.
constexpr QRect kWholePicture(0, 0, 1 << 20, 1 << 20);

}  // namespace

std::optional<QString> Screenshot::windowShotsUnavailable() const {
    const auto unavailable = capture_.windowShotsUnavailable();
    if (!unavailable) return std::nullopt;
    return unavailable->errorDescription();
}

Screenshot::Screenshot(AppPreferences& preferences, ScreenCaptureService& capture,
                       DesktopNotifications& notifications, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      capture_(capture),
      notifications_(notifications),
      writer_(std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.screen.shots"))) {
    // A shot's picture (8 MB for a full-HD screen) is made on the writer and
    // freed wherever its last holder lets go of it. As a mapping of its own it
    // goes back to the system then; in the writer's heap it would stay there,
    // since the C library neither shrinks a thread's heap below its top nor
    // trims it when asked.
    FreeMemory::returnLargeBlocksWhenFreed();
}

Screenshot::~Screenshot() = default;

void Screenshot::setPicker(std::unique_ptr<RegionPicking> picker) { picker_ = std::move(picker); }
void Screenshot::setScrolling(std::unique_ptr<ScrollingCapturing> scrolling) { scrolling_ = std::move(scrolling); }
void Screenshot::setInsight(std::unique_ptr<ShotExamining> insight) { insight_ = std::move(insight); }

// ---- Taking ----

void Screenshot::take(Shape shape) {
    assertMainThread();
    switch (shape) {
    case Shape::region:
        if (!picker_) {
            qCInfo(lcScreenshot) << "no region picker: the region shot is not taken";
            return;
        }
        picker_->pick(preferences_.freezesScreenForRegion(), RegionPicking::Confirmation::onRelease(),
                      [self = QPointer<Screenshot>(this)](std::optional<RegionPicking::Selection> selection) {
                          if (self && selection) self->regionChosen(*selection);
                      });
        return;
    case Shape::window: QTimer::singleShot(0, this, &Screenshot::takeWindow); return;
    case Shape::display: QTimer::singleShot(0, this, &Screenshot::takeDisplay); return;
    case Shape::scrolling:
        if (!picker_) {
            qCInfo(lcScreenshot) << "no region picker: the scrolling shot is not taken";
            return;
        }
        picker_->pick(false, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Start")),
                      [self = QPointer<Screenshot>(this)](std::optional<RegionPicking::Selection> selection) {
                          if (self && selection) self->scrollingChosen(*selection);
                      });
        return;
    }
}

void Screenshot::regionChosen(const RegionPicking::Selection& selection) {
    QTimer::singleShot(TimeScale::milliseconds(kAfterPickSeconds), this, [this, selection] {
        if (selection.still) {
            if (auto cropped = cropStill(*selection.still, selection.rect, selection.displayID)) {
                deliver(cropped->first, cropped->second);
                return;
            }
        }
        capture(selection.displayID, selection.rect);
    });
}

void Screenshot::scrollingChosen(const RegionPicking::Selection& selection) {
    // Our other panels leave the screen with the overlay, before the first grab.
    setTakingScrollingShot(true);
    QTimer::singleShot(TimeScale::milliseconds(kAfterPickSeconds), this, [this, selection] {
        if (!scrolling_) {
            setTakingScrollingShot(false);
            return;
        }
        scrolling_->begin(selection.rect, selection.displayID);
        Q_EMIT scrollingBegan(selection.rect);
    });
}

void Screenshot::setTakingScrollingShot(bool taking) {
    setField(this, takingScrollingShot_, taking, &Screenshot::takingScrollingShotChanged);
}

void Screenshot::tell(const QString& summary, const QString& body) {
    whenReady(notifications_.notify(summary, body), this, [this, summary, body](bool shown) {
        if (!shown) Q_EMIT noticeNotShown(summary, body);
    });
}

void Screenshot::cancelScrolling() {
    assertMainThread();
    if (scrolling_) scrolling_->cancel();
    setTakingScrollingShot(false);
}

void Screenshot::pin(const Shot& shot) { Q_EMIT pinRequested(shot); }

void Screenshot::finishScrolling() {
    assertMainThread();
    if (!scrolling_) {
        setTakingScrollingShot(false);
        return;
    }
    if (!scrolling_->leavesPartOut()) {
        std::optional<QImage> stitched = scrolling_->finish();
        setTakingScrollingShot(false);
        if (!stitched) return;
        QTimer::singleShot(0, this, [this, image = *stitched] { deliver(image); });
        return;
    }
    // Our panel lay over the region: the capture ends with a grab of the whole
    // region once the panel has left the screen.
    scrolling_->stop();
    QTimer::singleShot(TimeScale::milliseconds(kAfterPickSeconds), this, [this] {
        std::optional<QImage> stitched = scrolling_->finish();
        setTakingScrollingShot(false);
        if (stitched) deliver(*stitched);
    });
}

void Screenshot::takeDisplay() {
    QScreen* main = DisplayMap::mainScreen();
    if (!main && !QGuiApplication::screens().isEmpty()) main = QGuiApplication::screens().front();
    if (!main) return;
    const auto content = capture_.shareableContent();
    if (!content) {
        qCDebug(lcScreenshot).noquote() << "no display shot:" << content.error().errorDescription();
        return;
    }
    const DisplayMap map(content->monitors, QGuiApplication::screens());
    capture(map.displayID(main), std::nullopt);
}

void Screenshot::takeWindow() {
    if (!capture_.listsWindows()) {
        if (const auto unavailable = capture_.windowShotsUnavailable()) {
            tell(QString::fromLatin1(kNotTakenTitle), unavailable->errorDescription());
            return;
        }
        // The desktop lets the user pick the window, or is still being asked whether it does.
        grabThenDeliver([&capture = capture_] { return capture.grabWindow(0); }, {});
        return;
    }
    const auto content = capture_.shareableContent();
    if (!content) {
        qCDebug(lcScreenshot).noquote() << "no window shot:" << content.error().errorDescription();
        return;
    }
    std::vector<ShareableWindow> shown;
    for (const ShareableWindow& window : content->windows) {
        if (window.onScreen) shown.push_back(window);
    }
    const auto window = frontmostWindow(shown, shown, content->focusedWindowID);
    if (!window) return;
    // A shot of one of our own windows holds nothing of anyone else's.
    const bool ours = window->processID && *window->processID == QCoreApplication::applicationPid();
    // The window's own pixels: its screen's scale, whatever the other screens have.
    grabThenDeliver([&capture = capture_, windowID = window->windowID] { return capture.grabWindow(windowID); },
                    ours ? QRegion(kWholePicture) : QRegion());
}

void Screenshot::capture(uint32_t displayID, const std::optional<QRectF>& rect) {
    const auto content = capture_.shareableContent();
    if (!content) {
        qCDebug(lcScreenshot).noquote() << "no shot:" << content.error().errorDescription();
        return;
    }
    const DisplayMap map(content->monitors, QGuiApplication::screens());
    const DisplayMap::Display* display = map.display(displayID);
    if (!display && !map.displays().empty()) display = &map.displays().front();
    if (!display) return;

    std::optional<QRect> pixels;
    if (rect) {
        const qreal scale = display->scale;
        const QRect wanted(QPoint(static_cast<int>(std::floor(rect->x() * scale)),
                                  static_cast<int>(std::floor(rect->y() * scale))),
                           captureSize(rect->size(), scale));
        // A rectangle drawn across into a neighbouring display is cut to its own.
        const QRect clipped = wanted.intersected(QRect(QPoint(0, 0), display->monitor.pixels.size()));
        if (clipped.isEmpty()) {
            qCInfo(lcScreenshot) << "the region" << *rect << "lies outside its display: no shot";
            return;
        }
        pixels = clipped;
    }
    const QRect shot = pixels.value_or(QRect(QPoint(0, 0), display->monitor.pixels.size()))
                           .translated(display->monitor.pixels.topLeft());
    grabThenDeliver([&capture = capture_, displayID = display->monitor.number,
                     pixels] { return capture.grab(displayID, pixels); },
                    OwnWindows::seenIn(content->windows, QCoreApplication::applicationPid(), shot));
}

void Screenshot::grabThenDeliver(std::function<std::expected<QImage, ScreenCaptureError>()> grab,
                                 const QRegion& ownWindows) {
    // A grab may wait on the display server or on the desktop's screenshot
    // portal (which can ask the user): it runs on the writer, so the
    // interface keeps turning meanwhile, and shots are still saved in order.
    // What the file needs is read here, so the picture is written right after
    // the grab and comes back once.
    writer_->post([this, grab = std::move(grab), ownWindows, plan = planDelivery()] {
        auto picture = grab();
        if (!picture) {
            QMetaObject::invokeMethod(
                this,
                [this, error = picture.error()] {
                    if (error.kind() == ScreenCaptureError::Kind::cancelled) {
                        // Dismissing the desktop's screenshot dialog is the user's choice, not a fault.
                        qCDebug(lcScreenshot) << "the screenshot was cancelled";
                        return;
                    }
                    qCCritical(lcScreenshot).noquote() << "Screenshot failed:" << error.errorDescription();
                    tell(QString::fromLatin1(kNotTakenTitle), error.errorDescription());
                },
                Qt::QueuedConnection);
            return;
        }
        writeThenFinish(*picture, ownWindows, plan);
    });
}

std::optional<std::pair<QImage, QRegion>> Screenshot::cropStill(const QImage& still, const QRectF& rect,
                                                                 uint32_t displayID) {
    qreal width = 0;
    const auto content = capture_.shareableContent();
    const DisplayMap::Display* display = nullptr;
    std::optional<DisplayMap> map;
    if (content) {
        map.emplace(content->monitors, QGuiApplication::screens());
        display = map->display(displayID);
        if (display && display->screen) width = display->points.width();
    }
    const QRect part = cropPixels(still, rect, width);
    if (part.isEmpty()) return std::nullopt;
    QRegion ownWindows;
    // The still is the display's own pixels: our windows are found where they lie on it.
    if (display && still.size() == display->monitor.pixels.size()) {
        ownWindows = OwnWindows::seenIn(content->windows, QCoreApplication::applicationPid(),
                                        part.translated(display->monitor.pixels.topLeft()));
    }
    return std::pair{still.copy(part), ownWindows};
}

// ---- Delivering ----

Screenshot::DeliveryPlan Screenshot::planDelivery() const {
    if (stageObserver) stageObserver(DeliveryStage::planned);
    return {scaleOf(), preferences_.screenshotDirectory(), CaptureFileNaming::outputDirectory(),
            QDateTime::currentDateTime()};
}

void Screenshot::deliver(const QImage& pixels, const QRegion& ownWindows) {
    // Encoding takes about 80 ms for a full screen: it runs on the serial
    // writer, so the interface never stalls and files appear in order.
    writer_->post([this, pixels, ownWindows, plan = planDelivery()] { writeThenFinish(pixels, ownWindows, plan); });
}

void Screenshot::writeThenFinish(const QImage& pixels, const QRegion& ownWindows, const DeliveryPlan& plan) {
    if (stageObserver) stageObserver(DeliveryStage::written);
    const QString& folder = plan.folder;
    const QString& captures = plan.captures;
    auto written = writePng(pixels, plan.scale, folder, plan.takenAt);
    QString fallback;
    if (!written && QFileInfo(folder).absoluteFilePath() != QFileInfo(captures).absoluteFilePath()) {
        qCWarning(lcScreenshot).noquote()
            << "the screenshot folder" << folder << "cannot take the screenshot ("
            << written.error().errorDescription() << "); writing it into the captures folder" << captures;
        fallback = QStringLiteral("“%1” could not take it. %2 It is in “%3”.")
                       .arg(QDir::toNativeSeparators(folder), written.error().errorDescription(),
                            QDir::toNativeSeparators(captures));
        written = writePng(pixels, plan.scale, captures, plan.takenAt);
    }
    QImage shotImage = pixels;
    shotImage.setDevicePixelRatio(plan.scale);
    QMetaObject::invokeMethod(
        this,
        [this, shotImage, ownWindows, written, fallback] { finishDelivery(shotImage, ownWindows, written, fallback); },
        Qt::QueuedConnection);
}

void Screenshot::finishDelivery(const QImage& shotImage, const QRegion& ownWindows,
                                const std::expected<QString, ScreenshotError>& written, const QString& fallback) {
    if (stageObserver) stageObserver(DeliveryStage::finished);
    if (!written) {
        qCCritical(lcScreenshot).noquote() << "Could not write the screenshot:" << written.error().errorDescription();
        tell(ScreenshotError::saveFailed({}).errorDescription(), written.error().errorDescription());
        return;
    }
    const QString url = *written;
    if (preferences_.screenshotCopiesToClipboard()) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setImage(shotImage);
        }
    }
    Q_EMIT saved(url);
    // A shot the chosen folder refused says where it went instead, and why.
    if (!fallback.isEmpty()) tell(QStringLiteral("Screenshot saved in the captures folder"), fallback);
    // The first capture kept in the fallback folder says where that is, once.
    if (photos) {
        if (const std::optional<QString> notice = photos->fallbackNotice(url))
            notifications_.notify(QStringLiteral("Screenshot saved"), *notice);
    }
    if (preferences_.screenshotsGoToPhotos() && photos) {
        photos->save(CapturedAsset::make(url, CapturedAsset::Kind::still, CaptureMode::photo));
    }
    const Shot shot{QUuid::createUuid(), url, shotImage, QDateTime::currentDateTime()};
    shots_.append(shot);
    while (shots_.size() > kShotsKept) shots_.removeFirst();
    Q_EMIT shotsChanged(shots_);

    if (insight_) {
        insight_->clearFindings();
        QTimer::singleShot(0, this, [this, id = shot.id, image = shotImage, ownWindows] {
            if (insight_) insight_->examine(id, image, ownWindows);
        });
    }
}

void Screenshot::dismiss(const Shot& shot) {
    assertMainThread();
    const auto removed = shots_.removeIf([&shot](const Shot& listed) { return listed.id == shot.id; });
    if (removed > 0) Q_EMIT shotsChanged(shots_);
}

// ---- Files ----

QString Screenshot::fileName(const QDateTime& takenAt) {
    const QLocale posix(QLocale::C);
    return QStringLiteral("Orlune Screenshot %1.png")
        .arg(posix.toString(takenAt, QStringLiteral("yyyy-MM-dd 'at' h.mm.ss AP")));
}

std::expected<QString, ScreenshotError> Screenshot::write(const QImage& image, const QDateTime& takenAt) const {
    return writePng(image, scaleOf(), preferences_.screenshotDirectory(), takenAt);
}

std::expected<QString, ScreenshotError> Screenshot::writePng(const QImage& image, int scale, const QString& folder,
                                                             const QDateTime& takenAt) {
    if (image.isNull()) return std::unexpected(ScreenshotError::noPicture());
    // A picture without alpha (any screen's) is written as RGB: an opaque
    // fourth channel would only make the file larger (by about a tenth).
    QImage png = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // 72 dots per inch for every point: the PNG's pHYs chunk, in dots per metre.
    const int dotsPerMetre = qRound(72.0 * scale / 0.0254);
    png.setDotsPerMeterX(dotsPerMetre);
    png.setDotsPerMeterY(dotsPerMetre);
    png.setDevicePixelRatio(1);

    // Written aside in the same folder, then moved to a free name in one step.
    const StillWriter::Target target{folder, QStringLiteral(".screenshot-XXXXXX.png"), [&](const QString& hidden) {
                                         return NoReplaceMove::moveToFreeName(hidden, folder, fileName(takenAt));
                                     }};
    auto written = StillWriter::write(target, [&png](QIODevice& out) -> StillWriter::Encoded {
        // zlib's level 2, as other screenshot tools write: the default level
        // takes about three times as long for a file a few percent smaller,
        // and the user waits for the file.
        constexpr int kScreenshotLevel = 2;
        if (auto encoded = PngEncoder::encode(png, out, kScreenshotLevel); !encoded)
            return std::unexpected(StillWriteError::encodingFailed(encoded.error().detail()));
        return {};
    });
    if (written) return *written;
    if (written.error().kind() == StillWriteError::Kind::notPublished)
        return std::unexpected(ScreenshotError::saveFailed(written.error().detail()));
    const QString reason = written.error().detail();
    qCCritical(lcScreenshot).noquote() << "Could not write" << fileName(takenAt) << "-" << reason;
    return std::unexpected(ScreenshotError::writeFailed(reason));
}

// ---- Rules ----

std::optional<ShareableWindow> Screenshot::frontmostWindow(const std::vector<ShareableWindow>& candidates,
                                                           const std::vector<ShareableWindow>& frontToBack,
                                                           std::optional<uint32_t> focused) {
    // The window the user is working in is the one meant, small or not.
    if (focused) {
        const auto found = std::ranges::find_if(candidates, [&](const ShareableWindow& window) {
            return window.windowID == *focused && window.layer == 0 && window.onScreen;
        });
        if (found != candidates.end()) return *found;
    }
    std::unordered_map<uint32_t, int> positions;
    int next = 0;
    for (const ShareableWindow& listed : frontToBack) {
        if (listed.layer != 0 || listed.windowID == 0) continue;
        positions[listed.windowID] = next++;  // a window listed twice keeps its later place
    }
    std::optional<ShareableWindow> best;
    int bestPosition = std::numeric_limits<int>::max();
    for (const ShareableWindow& window : candidates) {
        if (window.layer != 0 || !window.onScreen || window.applicationName.isEmpty() || window.title.isEmpty() ||
            window.frame.width() < kMinimumWindowSide || window.frame.height() < kMinimumWindowSide) {
            continue;
        }
        const auto found = positions.find(window.windowID);
        const int position = found == positions.end() ? std::numeric_limits<int>::max() : found->second;
        if (!best || position < bestPosition) {
            best = window;
            bestPosition = position;
        }
    }
    return best;
}

std::optional<QImage> Screenshot::crop(const QImage& still, const QRectF& rect, qreal displayWidth) {
    const QRect part = cropPixels(still, rect, displayWidth);
    if (part.isEmpty()) return std::nullopt;
    return still.copy(part);
}

QRect Screenshot::cropPixels(const QImage& still, const QRectF& rect, qreal displayWidth) {
    const qreal scale = displayWidth > 0 ? still.width() / displayWidth : 1.0;
    const QRectF scaled(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale);
    const int left = static_cast<int>(std::floor(scaled.left()));
    const int top = static_cast<int>(std::floor(scaled.top()));
    const int right = static_cast<int>(std::ceil(scaled.right()));
    const int bottom = static_cast<int>(std::ceil(scaled.bottom()));
    const QRect integral(QPoint(left, top), QSize(right - left, bottom - top));
    return integral.intersected(still.rect());
}

int Screenshot::scaleOf(const QList<qreal>& screenScales) {
    if (screenScales.isEmpty()) return 2;
    const qreal largest = *std::max_element(screenScales.begin(), screenScales.end());
    const int rounded = static_cast<int>(std::round(largest));
    return rounded < 2 ? 1 : rounded;
}

int Screenshot::scaleOf() {
    QList<qreal> scales;
    for (const QScreen* screen : QGuiApplication::screens()) scales.append(screen->devicePixelRatio());
    return scaleOf(scales);
}

QSize Screenshot::captureSize(const QSizeF& points, qreal scale) {
    return {static_cast<int>(std::round(points.width() * scale)), static_cast<int>(std::round(points.height() * scale))};
}
