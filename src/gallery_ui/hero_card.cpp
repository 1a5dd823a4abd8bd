#include "gallery_ui/hero_card.h"

#include "core/thumbnail_source.h"
#include "gallery_ui/capture_cells.h"
#include "media/movies/movie_player.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/ink_label.h"
#include "ui/controls/thinking_dots.h"
#include "ui/controls/video_player_widget.h"
#include "ui/painting/palette.h"
#include "ui/painting/thumbnail_painting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr double kRadius = 14;
constexpr int kPlaySide = 56;

// A featured photo as the card last drew it: the picture fitted on black, at
// the size of the card's picture area. It
// is kept across cards, so coming back to the tab, or resizing the window
// back, does not scale the same picture again; one picture is kept at most.
struct DrawnPhoto {
    QImage image;
    qint64 from = 0;
    QSize size;
    double ratio = 0;
};

DrawnPhoto& drawnPhoto() {
    static DrawnPhoto drawn;
    return drawn;
}

// The card's shape: a rounded rectangle within a quarter pixel of its edge.
QPainterPath cardShape(const QRect& rect) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect).adjusted(0.25, 0.25, -0.25, -0.25), kRadius, kRadius);
    return shape;
}

}  // namespace

QAbstractButton* HeroCard::makeAction(const QString& symbol, const QString& title, bool destructive, QWidget* parent) {
    auto* button = new CapsuleButton(title, destructive ? CapsuleButton::Style::destructive : CapsuleButton::Style::tinted,
                                     CapsuleButton::Size::bar, parent);
    button->setObjectName(title);
    button->setSymbol(symbol);
    button->setToolTip(title);
    return button;
}

HeroCard::HeroCard(MoviePlayer& player, ThumbnailSource& thumbnails, QWidget* parent)
    : QWidget(parent),
      thumbnails_(&thumbnails),
      player_(player),
      media_(new QWidget(this)),
      busyCycle_(new QVariantAnimation(this)),
      bar_(new QWidget(this)),
      date_(new InkLabel(QString(), Palette::chrome(), bar_)),
      size_(new InkLabel(QString(), Palette::dim(), bar_)) {
    setObjectName(QStringLiteral("hero"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    media_->setObjectName(QStringLiteral("heroMedia"));
    // The media's black is painted by the card; its palette still says black,
    // so what is drawn on it (the movie's view, a photo's placeholder and
    // symbols) takes the dark appearance.
    QPalette black = media_->palette();
    black.setColor(QPalette::Window, Qt::black);
    media_->setPalette(black);
    connect(busyCycle_, &QVariantAnimation::valueChanged, this, [this] { update(innerRect()); });
    connect(&thumbnails, &ThumbnailSource::changed, this, [this](const QString& url) {
        if (!item_ || url != item_->url) return;
        updateAccessibleName();
        update(innerRect());
    });

    // The movie's play button, a dark disc over the still.
    auto* play = new CapsuleButton(QString(), CapsuleButton::Style::overPicture, CapsuleButton::Size::disc, this);
    play->setSymbol(QStringLiteral("play.fill"), 24);
    play_ = play;
    play_->setObjectName(QStringLiteral("heroPlay"));
    play_->setToolTip(tr("Play"));
    play_->setAccessibleName(tr("Play"));
    play_->setFixedSize(kPlaySide, kPlaySide);
    play_->hide();
    connect(play_, &QAbstractButton::clicked, this, [this] {
        if (item_ && item_->isVideo) Q_EMIT playRequested(*item_);
    });
    connect(&player, &MoviePlayer::stateChanged, this, &HeroCard::showMovieOrStill);

    date_->setObjectName(QStringLiteral("heroDate"));
    size_->setObjectName(QStringLiteral("heroSize"));
    QFont dateFont = date_->font();
    dateFont.setPixelSize(12);
    dateFont.setWeight(QFont::DemiBold);
    date_->setFont(dateFont);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(date_);
    text->addWidget(size_);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(10);
    row->addLayout(text);
    row->addStretch(1);
    struct Action {
        const char* symbol;
        QString title;
        bool destructive;
        void (HeroCard::*signal)(const GalleryItem&);
    };
    const Action all[] = {
        {"slider.horizontal.3", tr("Edit"), false, &HeroCard::editRequested},
        {"square.and.arrow.up", tr("Share"), false, &HeroCard::shareRequested},
        {"folder", tr("Folder"), false, &HeroCard::revealRequested},
        {"trash", tr("Delete"), true, &HeroCard::deleteRequested},
    };
    for (const Action& action : all) {
        QAbstractButton* button = makeAction(QLatin1String(action.symbol), action.title, action.destructive, bar_);
        connect(button, &QAbstractButton::clicked, this, [this, signal = action.signal] {
            if (item_) Q_EMIT(this->*signal)(*item_);
        });
        row->addWidget(button);
        actions_.append(button);
    }
    setVisible(false);
}

void HeroCard::setItem(const std::optional<GalleryItem>& item) {
    item_ = item;
    setVisible(item.has_value());
    updateAccessibleName();
    update();
    showMovieOrStill();
    if (!item) return;
    date_->setText(CaptureCells::dateLabel(item->created));
    size_->setText(CaptureCells::sizeLabel(*item));
    placeMedia();
    updateGeometry();
}

bool HeroCard::movieOpen() const {
    return item_ && item_->isVideo && player_.state() != MoviePlayer::State::empty && player_.path() == item_->url;
}

void HeroCard::showMovieOrStill() {
    const bool open = movieOpen();
    if (open && !video_) {
        // The player's view is made when a movie is first played.
        video_ = new VideoPlayerWidget(player_, media_);
        placeMedia();
    }
    if (video_) video_->setVisible(open);
    play_->setVisible(item_ && item_->isVideo && !open);
    play_->raise();
    updateAccessibleName();
    update(innerRect());
}

HeroCard::PhotoShowing HeroCard::photoShowing() const {
    if (!item_ || movieOpen()) return PhotoShowing::none;
    if (!thumbnails_) return PhotoShowing::loading;
    if (thumbnails_->contains(item_->url)) return PhotoShowing::picture;
    return thumbnails_->isFailed(item_->url) ? PhotoShowing::failure : PhotoShowing::loading;
}

void HeroCard::updateAccessibleName() {
    media_->setAccessibleName(photoShowing() == PhotoShowing::loading ? tr("Loading your captures") : QString());
}

int HeroCard::mediaHeight(int width) const { return std::min(kMaxMediaHeight, int(width / kAspect)); }

int HeroCard::heightForWidth(int width) const {
    if (!item_) return 0;
    return mediaHeight(width) + bar_->sizeHint().height();
}

QSize HeroCard::sizeHint() const { return {800, heightForWidth(width() > 0 ? width() : 800)}; }

// The picture keeps the card's aspect, centred on the black.
QRect HeroCard::innerRect() const {
    const int height = mediaHeight(width());
    const int mediaWidth = std::min(width(), int(height * kAspect));
    return {(width() - mediaWidth) / 2, 0, mediaWidth, height};
}

void HeroCard::placeMedia() {
    const int height = mediaHeight(width());
    media_->setGeometry(0, 0, width(), height);
    if (video_) {
        const QRect inner = innerRect();
        video_->setGeometry(inner);
        // A movie as wide as the card is cut to the card's rounded top.
        if (inner.left() < kRadius || inner.right() >= width() - kRadius) {
            QPainterPath shape = cardShape(rect());
            shape.translate(-inner.topLeft());
            video_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        } else {
            video_->clearMask();
        }
    }
    play_->move(innerRect().center() - QPoint(kPlaySide / 2, kPlaySide / 2));
    bar_->setGeometry(0, height, width(), bar_->sizeHint().height());
}

void HeroCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != width()) updateGeometry();
    placeMedia();
}

void HeroCard::hideEvent(QHideEvent* event) {
    busyCycle_->stop();
    QWidget::hideEvent(event);
}

void HeroCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    const int media = std::min(height(), mediaHeight(width()));
    // Qt's raster engine hands a fill of more than about a hundred spans to
    // a thread pool and waits for it, which costs more than such a small
    // fill. So the card is drawn in bands: the straight rows as plain
    // rectangles, and each rounded end from a short rounded rectangle whose
    // other end lies outside the band it is clipped to (the same corners and
    // sides as the whole card's shape, in a few rows' spans).
    const double reach = 2 * kRadius + 1;
    // The bar: the card's surface and hairline below the media.
    if (media < height()) {
        const QColor surface = Palette::surface().resolved(scheme);
        const QPen hairline(Palette::hairline().resolved(scheme), 0.5);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0.25, media - reach, width() - 0.5, height() - media + reach - 0.25), kRadius, kRadius);
        const int end = std::max(media, height() - int(kRadius));
        for (const QRect& band : {QRect(0, media, width(), end - media), QRect(0, end, width(), height() - end)}) {
            if (band.isEmpty()) continue;
            painter.save();
            painter.setClipRect(band);
            if (band.top() == media && band.bottom() < end)
                painter.fillRect(band, surface);
            else
                painter.fillPath(bar, surface);
            painter.setPen(hairline);
            painter.drawPath(bar);
            painter.restore();
        }
    }
    // The media's black: the rounded top as a shape, the rows below as plain
    // opaque fills, leaving out what an opaque picture covers.
    const int top = std::min(media, int(kRadius));
    // The black reaches the card's very edge, as the media always did.
    QPainterPath cap;
    cap.addRoundedRect(QRectF(0, 0, width(), media + reach), kRadius, kRadius);
    painter.save();
    painter.setClipRect(QRect(0, 0, width(), top));
    painter.fillPath(cap, Qt::black);
    painter.restore();
    const QRect below(0, top, width(), media - top);
    const bool photo = item_ && !movieOpen();
    const QRect inner = innerRect();
    if (photo && thumbnails_ && thumbnails_->contains(item_->url)) {
        painter.fillRect(QRect(below.topLeft(), QPoint(inner.left() - 1, below.bottom())), Qt::black);
        painter.fillRect(QRect(QPoint(inner.right() + 1, below.top()), below.bottomRight()), Qt::black);
    } else {
        painter.fillRect(below, Qt::black);
    }
    if (photo) paintPhoto(painter, inner);
}

void HeroCard::paintPhoto(QPainter& painter, const QRect& inner) {
    if (inner.isEmpty()) return;
    const ColorScheme scheme = Palette::colorSchemeOf(media_);
    const QImage picture = thumbnails_ ? thumbnails_->thumbnail(item_->url, item_->isVideo) : QImage();
    const bool loading = thumbnails_ && picture.isNull() && !thumbnails_->isFailed(item_->url);
    if (!loading) busyCycle_->stop();
    // A picture as wide as the card keeps the card's rounded top.
    const bool cornered = inner.left() < kRadius || inner.right() >= width() - kRadius;
    if (cornered) {
        QPainterPath shape = cardShape(rect());
        painter.setClipPath(shape);
    }
    if (picture.isNull()) {
        ThumbnailPainting::drawPlaceholder(painter, inner, scheme);
        if (loading) {
            if (isVisible() && busyCycle_->state() != QAbstractAnimation::Running) ThinkingDots::startCycle(*busyCycle_);
            ThumbnailPainting::drawBusyDots(painter, inner, busyCycle_->currentValue().toDouble());
        } else if (thumbnails_) {
            ThumbnailPainting::drawFailureSymbol(painter, inner, item_->isVideo, scheme);
        }
        return;
    }
    // The picture fitted on black (the frame is black all round, beside a
    // narrow picture as above and below a wide one), drawn once per picture,
    // size and pixel ratio, then copied: scaling a large picture smoothly
    // costs more than the rest of the tab's frame.
    const double ratio = devicePixelRatioF();
    DrawnPhoto& drawn = drawnPhoto();
    if (drawn.image.isNull() || drawn.from != picture.cacheKey() || drawn.size != inner.size() ||
        drawn.ratio != ratio) {
        QImage canvas((QSizeF(inner.size()) * ratio).toSize(), QImage::Format_RGB32);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::black);
        QPainter scaler(&canvas);
        ThumbnailPainting::drawPicture(scaler, QRect(QPoint(0, 0), inner.size()), picture, false);
        scaler.end();
        drawn = {canvas, picture.cacheKey(), inner.size(), ratio};
    }
    painter.drawImage(inner.topLeft(), drawn.image);
}
