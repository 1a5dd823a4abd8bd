#pragma once

#include "core/serial_work_queue.h"
#include "platform/screen/screen_capture_service.h"
#include "screen/region_picking.h"
#include "screen/screenshot_error.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppPreferences;
class DesktopNotifications;
class PhotoLibrary;
class ScrollingCapturing;
class ShotExamining;

// The screenshot engine: one instance for the process, shared by the
// menu-bar controller and the root view, which connects its hooks. Every
// still screenshot passes through it: it gets one picture (a crop of a frozen
// still, or a fresh grab), writes it as a PNG into the screenshot folder,
// copies it, saves it to Photos as the settings say, and keeps the four
// newest shots. Main thread; grabs and PNG encoding run in order on a serial
// worker of its own ("orlune.screen.shots"), so the capture service must
// grab on any thread.
class Screenshot : public QObject {
    Q_OBJECT

public:
    // The kinds of screenshot, in this order.
    enum class Shape { region, window, display, scrolling };

    // A taken screenshot; the image is sized in points (its device pixel
    // ratio is the shot's scale).
    struct Shot {
        QUuid id;
        QString url;  // the saved file
        QImage image;
        QDateTime takenAt;

        friend bool operator==(const Shot&, const Shot&) = default;
    };

    Screenshot(AppPreferences& preferences, ScreenCaptureService& capture, DesktopNotifications& notifications,
               QObject* parent = nullptr);
    ~Screenshot() override;

    AppPreferences& preferences() const { return preferences_; }

    // Why this session takes no window shots (the sentence to show); none
    // while it may. Never waits.
    std::optional<QString> windowShotsUnavailable() const;

    // The title of the notice of a screenshot that could not be taken.
    static constexpr const char* kNotTakenTitle = "The screenshot was not taken";

    // The region picker, the scrolling capture and the text examination the
    // engine owns; each may be absent, and then its part does nothing.
    void setPicker(std::unique_ptr<RegionPicking> picker);
    RegionPicking* picker() const { return picker_.get(); }
    void setScrolling(std::unique_ptr<ScrollingCapturing> scrolling);
    ScrollingCapturing* scrolling() const { return scrolling_.get(); }
    void setInsight(std::unique_ptr<ShotExamining> insight);
    ShotExamining* insight() const { return insight_.get(); }

    // When set (and the setting asks for it) screenshots also go to the photo library.
    PhotoLibrary* photos = nullptr;

    // The stages of a shot on its way to the file, each reported on the thread
    // it runs on while `stageObserver` is set: what the file needs is read on
    // the main thread, the picture is written on the writer's, and the shot is
    // handed out back on the main thread. Set it before taking a shot.
    enum class DeliveryStage { planned, written, finished };
    std::function<void(DeliveryStage)> stageObserver;

    // The recent shots, oldest first; at most four after every delivery.
    const QList<Shot>& shots() const { return shots_; }

    // Starts a screenshot of that shape and returns at once; nothing is
    // reported to the caller.
    void take(Shape shape);
    // Removes every listed shot with that shot's id.
    void dismiss(const Shot& shot);
    // Ends the running scrolling capture and delivers its stitched picture.
    void finishScrolling();
    // Stops the running scrolling capture and forgets what it took.
    void cancelScrolling();
    // From the moment a scrolling shot's region is chosen until its capture
    // has taken its last grab: our other panels keep off the screen meanwhile.
    bool isTakingScrollingShot() const { return takingScrollingShot_; }
    // The user pinned the preview of a shot: announces it with `pinRequested`.
    void pin(const Shot& shot);

    // Writes the picture as a PNG file into the screenshot folder, named
    // "Orlune Screenshot <yyyy-MM-dd 'at' h.mm.ss a>.png" (numbered when the
    // name is taken; never replacing a file). The saved file, or why not.
    std::expected<QString, ScreenshotError> write(const QImage& image,
                                                  const QDateTime& takenAt = QDateTime::currentDateTime()) const;
    static QString fileName(const QDateTime& takenAt);

    // The PNG itself, into `folder`: RGB, or RGB with alpha when the picture
    // has an alpha channel, declaring 72 × scale dots per inch. Any thread.
    static std::expected<QString, ScreenshotError> writePng(const QImage& image, int scale, const QString& folder,
                                                            const QDateTime& takenAt);

    // ---- The rules, without a screen ----

    // The window a window shot takes: the focused one when it is an ordinary
    // shown candidate, whatever its size; else among the candidates
    // (ordinary, shown, titled, of a named application, at least 120 × 120
    // points) the one nearest the front of `frontToBack`.
    static std::optional<ShareableWindow> frontmostWindow(const std::vector<ShareableWindow>& candidates,
                                                          const std::vector<ShareableWindow>& frontToBack,
                                                          std::optional<uint32_t> focused = std::nullopt);
    // A rectangle (points of the display, origin top-left) cut out of a still
    // of a display `displayWidth` points wide; none when nothing is left.
    static std::optional<QImage> crop(const QImage& still, const QRectF& rect, qreal displayWidth);
    // The pixels of the still that `crop` cuts; empty when nothing is left.
    static QRect cropPixels(const QImage& still, const QRectF& rect, qreal displayWidth);
    // The one scale of every shot: the largest screen scale, rounded; 2 with
    // no screen; below 2 it is 1.
    static int scaleOf(const QList<qreal>& screenScales);
    static int scaleOf();
    // The pixel size of `points` grabbed at `scale`, rounded.
    static QSize captureSize(const QSizeF& points, qreal scale);

Q_SIGNALS:
    void shotsChanged(const QList<Screenshot::Shot>& shots);
    // The saved file, after every saved screenshot.
    void saved(const QString& file);
    // A preview asked for its shot to be pinned; never sent by the engine itself.
    void pinRequested(const Screenshot::Shot& shot);
    // A scrolling capture began in that region (points of its display, origin top-left).
    void scrollingBegan(const QRectF& region);
    void takingScrollingShotChanged(bool taking);
    // A notice about a shot (a failure, or where a refused shot went) that no
    // notification service showed: the preview panel shows it in its place.
    void noticeNotShown(const QString& summary, const QString& body);

private:
    void takeDisplay();
    void takeWindow();
    void regionChosen(const RegionPicking::Selection& selection);
    void scrollingChosen(const RegionPicking::Selection& selection);
    void capture(uint32_t displayID, const std::optional<QRectF>& rect);
    // Runs `grab` on the writer's thread and writes its picture there, then
    // finishes the delivery here.
    // `ownWindows`: where the picture shows our own windows (its pixels),
    // which the text examination leaves out.
    void grabThenDeliver(std::function<std::expected<QImage, ScreenCaptureError>()> grab,
                         const QRegion& ownWindows);
    // What a delivery reads on the main thread before the picture leaves it.
    struct DeliveryPlan {
        int scale = 1;
        QString folder;    // the chosen screenshot folder
        QString captures;  // the captures folder, where a shot the chosen one refuses goes
        QDateTime takenAt;
    };
    DeliveryPlan planDelivery() const;
    void deliver(const QImage& pixels, const QRegion& ownWindows = {});
    // On the writer: writes the PNG as planned, then finishes the delivery back on the main thread.
    void writeThenFinish(const QImage& pixels, const QRegion& ownWindows, const DeliveryPlan& plan);
    // `fallback`: why the shot is in the captures folder instead of the chosen one; empty when it is not.
    void finishDelivery(const QImage& shotImage, const QRegion& ownWindows,
                        const std::expected<QString, ScreenshotError>& written, const QString& fallback);
    // The cut, and where it shows our own windows.
    std::optional<std::pair<QImage, QRegion>> cropStill(const QImage& still, const QRectF& rect, uint32_t displayID);
    void setTakingScrollingShot(bool taking);
    // Shows a notice through the desktop, or else through `noticeNotShown`.
    void tell(const QString& summary, const QString& body);

    AppPreferences& preferences_;
    ScreenCaptureService& capture_;
    DesktopNotifications& notifications_;
    std::unique_ptr<RegionPicking> picker_;
    std::unique_ptr<ScrollingCapturing> scrolling_;
    std::unique_ptr<ShotExamining> insight_;
    QList<Shot> shots_;
    bool takingScrollingShot_ = false;
    // Last, so it is joined first: no PNG is being written once the rest goes.
    std::unique_ptr<SerialWorkQueue> writer_;
};
