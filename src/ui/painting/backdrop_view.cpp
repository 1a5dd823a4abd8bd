/*
 * Paints a backdrop, either washes of colour or the blurred desktop picture, and fades from one
 * choice to the next. Painting works from caches that are filled when first needed and dropped on
 * resize: washes by choice and scheme, and the blurred picture. The desktop picture is found and
 * decoded on a worker; its result arrives in takeWallpaper(), which drops the old blur and asks
 * for a repaint. During a fade the previous choice is drawn under the new one.
 */
#include "ui/painting/backdrop_view.h"

#include "core/cover_placement.h"
#include "core/when_ready.h"
#include "imaging/codecs/bgra_image.h"
#include "ui/animated_value.h"
#include "ui/painting/glow_painter.h"
#include "ui/painting/palette.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

#include <opencv2/imgproc.hpp>

namespace {

constexpr double kTransitionSeconds = 0.45;
constexpr double kWallpaperOpacity = 0.5;
constexpr double kWallpaperZoom = 1.15;
constexpr double kWallpaperBlurRadius = 60;
// The blur is done on a reduced copy; drawn back smoothly it looks the same.
constexpr int kWallpaperReduction = 8;

// Runs on a worker: the locator may wait on gsettings, and a desktop picture
// is often a large file to decode.
QImage loadWallpaper(const WallpaperLocator& locate, ColorScheme scheme) {
    const std::optional<QString> file = locate(scheme);
    // No file, or one that cannot be decoded, gives a null image.
    if (!file) return {};
    QImageReader reader(*file);
    reader.setAutoTransform(true);
    return reader.read();
}

}  // namespace

BackdropView::BackdropView(Backdrop choice, QWidget* parent)
    : QWidget(parent),
      choice_(choice),
      previous_(choice),
      transition_(new AnimatedValue(1.0, this)),
      locator_(&DesktopWallpaper::gnomePictureFile) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(transition_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && choice_ == Backdrop::wallpaper) reloadWallpaper();
    });
}

void BackdropView::setChoice(Backdrop choice) {
    if (choice == choice_) return;
    previous_ = choice_;
    choice_ = choice;
    if (choice == Backdrop::wallpaper && isVisible()) reloadWallpaper();
    // Back to 0 first: from its resting value of 1 there would be nothing to animate.
    transition_->setImmediately(0.0);
    transition_->animateTo(1.0, Timing::easeInOut(kTransitionSeconds));
    update();
}

void BackdropView::setWallpaperLocator(WallpaperLocator locator) {
    locator_ = std::move(locator);
    if (choice_ == Backdrop::wallpaper && isVisible()) reloadWallpaper();
}

void BackdropView::reloadWallpaper() {
    // Counted before the early return too, so that a worker still running cannot replace the empty
    // picture later.
    const quint64 request = ++wallpaperRequest_;
    if (!QGuiApplication::primaryScreen() || !locator_) {
        takeWallpaper(QImage());
        return;
    }
    // A view gone before the worker is done hears nothing of it.
    whenReady(QtConcurrent::run(&loadWallpaper, locator_, Palette::colorSchemeOf(this)), this,
              [this, request](const QImage& picture) {
                  // A later reload (or locator) supersedes this one.
                  if (request == wallpaperRequest_) takeWallpaper(picture);
              });
}

void BackdropView::takeWallpaper(const QImage& picture) {
    wallpaper_ = picture;
    blurred_ = QImage();
    update();
    Q_EMIT wallpaperLoaded();
}

void BackdropView::showEvent(QShowEvent* event) {
    // setChoice() loads nothing while the view is hidden, so that is made up for here. The
    // previous choice counts too, as a fade may still show it.
    if (choice_ == Backdrop::wallpaper || previous_ == Backdrop::wallpaper) reloadWallpaper();
    QWidget::showEvent(event);
}

void BackdropView::resizeEvent(QResizeEvent* event) {
    blurred_ = QImage();
    washes_.clear();
    QWidget::resizeEvent(event);
}

QImage BackdropView::renderPools(Backdrop backdrop, QSize size, ColorScheme scheme) {
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each glow is dimmed and added on its own, so overlapping pools keep
    // their colours instead of the group saturating before it is dimmed.
    painter.setOpacity(GlowPainter::kGlowOpacity);
    GlowPainter::paint(painter, pools(backdrop), QRectF(layer.rect()), GlowPainter::kWindowReach, scheme);
    return layer;
}

const QImage& BackdropView::blurredWallpaper() {
    if (!blurred_.isNull() || wallpaper_.isNull() || size().isEmpty()) return blurred_;
    // Scaled to fill the view, then reduced, blurred and kept at that size.
    const QSizeF target = QSizeF(size() / kWallpaperReduction + QSize(1, 1));
    const QSize covering = coverRect(wallpaper_.size(), QRectF(QPointF(), target)).size().toSize();
    QImage small = wallpaper_.scaled(covering, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The blur runs in place and counts on this view sharing the memory of the small image, which
    // is what is kept below.
    cv::Mat pixels = Codecs::matView(small);
    // 60 / 2 / 8 gives 3.75 pixels on the reduced copy, or 30 at the view's scale. The zero kernel
    // size below lets OpenCV derive it from sigma, and the reflected border keeps the edges from
    // darkening.
    const double sigma = kWallpaperBlurRadius / 2.0 / kWallpaperReduction;
    cv::GaussianBlur(pixels, pixels, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
    blurred_ = small;
    return blurred_;
}

void BackdropView::paintChoice(QPainter& painter, Backdrop choice, double opacity) {
    if (opacity <= 0) return;
    if (choice == Backdrop::wallpaper) {
        const QImage& picture = blurredWallpaper();
        if (picture.isNull()) return;
        painter.save();
        painter.setOpacity(kWallpaperOpacity * opacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Filling a frame zoomed about the view's centre.
        QRectF zoomed(QPointF(), QSizeF(size()) * kWallpaperZoom);
        zoomed.moveCenter(QRectF(rect()).center());
        painter.drawImage(coverRect(picture.size(), zoomed), picture);
        painter.restore();
        return;
    }
    if (pools(choice).empty()) return;
    painter.save();
    painter.setOpacity(opacity);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    painter.setCompositionMode(GlowPainter::blendMode(scheme));
    // A first use creates a null image, whose size of 0 by 0 differs from the view's, so one test
    // covers new and outdated washes.
    QImage& wash = washes_[{choice, scheme}];
    if (wash.size() != size()) wash = renderPools(choice, size(), scheme);
    painter.drawImage(QPoint(0, 0), wash);
    painter.restore();
}

void BackdropView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::sheet().in(this));
    const double progress = transition_->value();
    // At a progress of 0.25 the previous choice is drawn at 0.75 and the new one at 0.25.
    // paintChoice() restores the painter, so the first call's opacity and blend mode do not reach
    // the second.
    if (progress < 1.0) paintChoice(painter, previous_, 1.0 - progress);
    paintChoice(painter, choice_, progress);
}
