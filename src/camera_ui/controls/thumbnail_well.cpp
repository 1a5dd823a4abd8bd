/*
 * Shows the picture of one asset in a rounded square and reports clicks on it. setAsset starts
 * loadPicture when the file changes; the picture is read on a pool thread and comes back through
 * whenReady, where generation_ decides whether it still belongs to the current asset. paintEvent
 * draws a symbol without an asset, a plain fill while there is no picture, and the picture
 * otherwise. setPulse drives one animated value that sets both the scale and the accent outline.
 */
#include "camera_ui/controls/thumbnail_well.h"

#include "core/cover_placement.h"
#include "core/when_ready.h"
#include "library/picture_loader.h"
#include "ui/animated_value.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QFuture>
#include <QMouseEvent>
#include <QPainter>
#include <QtConcurrent>

namespace {

constexpr double kRadius = 9;
constexpr double kHairline = 0.5;
constexpr double kPulseStroke = 2.5;
constexpr double kSymbolSize = 18;

double lerp(double from, double to, double t) { return from + (to - from) * t; }

}  // namespace

ThumbnailWell::ThumbnailWell(QWidget* parent) : QWidget(parent), pulse_(new AnimatedValue(0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("No captures yet"));
    connect(pulse_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

QSize ThumbnailWell::sizeHint() const {
    // Room for the bounce.
    const int side = static_cast<int>(std::ceil(kSide * kPulseScale)) + 2;
    // 54 * 1.14 = 61.56, rounded up to 62, plus 2 gives 64.
    return QSize(side, side);
}

void ThumbnailWell::setAsset(const std::optional<CapturedAsset>& asset) {
    if (asset_ == asset) return;
    // An asset that differs in other fields but has the same url keeps its picture and is not
    // loaded again.
    const bool sameFile = asset_ && asset && asset_->url == asset->url;
    asset_ = asset;
    setToolTip(asset_ ? tr("Show all captures") : tr("No captures yet"));
    if (!sameFile) {
        // Dropped at once, so that the old picture does not stand for the new asset while that one
        // loads.
        picture_ = QImage();
        loadPicture();
    }
    update();
}

void ThumbnailWell::setPulse(bool pulse) { pulse_->animateTo(pulse ? 1 : 0, Timing::spring(0.34, 0.55)); }

void ThumbnailWell::loadPicture() {
    // Counted up before the test for an asset, so that clearing the asset also outdates a load
    // that is still running.
    const quint64 generation = ++generation_;
    if (!asset_) return;
    const QString path = asset_->url;
    whenReady(QtConcurrent::run(QThreadPool::globalInstance(), [path] { return PictureLoader::loadCapture(path); }), this,
              [this, generation](const QImage& picture) {
                  // Loads may end out of order: if asset A started load 1 and B load 2, the result
                  // of A finds 1 against 2 and is dropped.
                  if (generation != generation_) return;
                  picture_ = picture;
                  update();
                  Q_EMIT pictureLoaded();
              });
}

void ThumbnailWell::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void ThumbnailWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double pulse = pulse_->value();
    const double scale = lerp(1.0, kPulseScale, pulse);
    // With the origin in the centre the bounce grows evenly to all sides.
    painter.translate(QRectF(rect()).center());
    painter.scale(scale, scale);

    const QRectF well(-kSide / 2, -kSide / 2, kSide, kSide);
    const QPainterPath shape = GlassPainter::roundedPath(well, kRadius);
    painter.fillPath(shape, Palette::surface().in(this));

    if (!asset_) {
        const int box = SymbolIcons::glyphBox(kSymbolSize);
        const QPixmap symbol = SymbolIcons::tinted(QStringLiteral("photo.on.rectangle.angled"), QSize(box, box),
                                                   Palette::dim().in(this), devicePixelRatioF());
        painter.drawPixmap(QPointF(-box / 2.0, -box / 2.0), symbol);
    } else if (!picture_.isNull()) {
        painter.save();
        // The clip rounds the picture's corners; restore() lifts it again before the outlines are
        // drawn.
        painter.setClipPath(shape);
        painter.drawImage(coverRect(picture_.size(), well), picture_);
        painter.restore();
    } else {
        painter.fillPath(shape, Palette::hairline().in(this));
    }

    const QRectF inner = well.adjusted(kHairline / 2, kHairline / 2, -kHairline / 2, -kHairline / 2);
    painter.strokePath(GlassPainter::roundedPath(inner, kRadius), QPen(Palette::hairline().in(this), kHairline));

    if (pulse > 0) {
        const double width = kPulseStroke * pulse;
        const QRectF ring = well.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        // The animated value is not limited here, while an opacity must lie between 0 and 1.
        painter.setOpacity(std::clamp(pulse, 0.0, 1.0));
        painter.strokePath(GlassPainter::roundedPath(ring, kRadius), QPen(Palette::accent(), width));
    }
}
