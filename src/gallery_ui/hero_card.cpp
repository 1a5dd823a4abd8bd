#include "gallery_ui/hero_card.h"

#include "gallery_ui/capture_cells.h"
#include "gallery_ui/gallery_capsule.h"
#include "ui/palette.h"
#include "ui/thumbnail.h"
#include "ui/video_player_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

QPushButton* HeroCard::makeAction(const QString& symbol, const QString& title, bool destructive, QWidget* parent) {
    const QColor ink = destructive ? Palette::recording() : Palette::accent();
    auto* button = new GalleryCapsule(title, parent);
    button->setObjectName(title);
    button->setIcon(CaptureCells::symbol(symbol, QSize(12, 12), ink, parent ? parent->devicePixelRatioF() : 1.0));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(title);
    QColor fill = ink;
    fill.setAlphaF(0.12f);
    button->setColours(ink, fill);
    return button;
}

HeroCard::HeroCard(MoviePlayer& player, ThumbnailSource& thumbnails, QWidget* parent)
    : QWidget(parent),
      thumbnails_(thumbnails),
      player_(player),
      media_(new QWidget(this)),
      bar_(new QWidget(this)),
      date_(new QLabel(bar_)),
      size_(new QLabel(bar_)) {
    setObjectName(QStringLiteral("hero"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    media_->setObjectName(QStringLiteral("heroMedia"));
    QPalette black = media_->palette();
    black.setColor(QPalette::Window, Qt::black);
    media_->setPalette(black);
    media_->setAutoFillBackground(true);

    date_->setObjectName(QStringLiteral("heroDate"));
    size_->setObjectName(QStringLiteral("heroSize"));
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    QFont dateFont = date_->font();
    dateFont.setPixelSize(12);
    dateFont.setWeight(QFont::DemiBold);
    date_->setFont(dateFont);
    QPalette datePalette = date_->palette();
    datePalette.setColor(QPalette::WindowText, Palette::chrome().resolved(scheme));
    date_->setPalette(datePalette);
    QPalette sizePalette = size_->palette();
    sizePalette.setColor(QPalette::WindowText, Palette::dim().resolved(scheme));
    size_->setPalette(sizePalette);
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
        QPushButton* button = makeAction(QLatin1String(action.symbol), action.title, action.destructive, bar_);
        connect(button, &QPushButton::clicked, this, [this, signal = action.signal] {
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
    if (!item) {
        if (photo_) photo_->hide();
        if (video_) video_->hide();
        return;
    }
    date_->setText(CaptureCells::dateLabel(item->created));
    size_->setText(CaptureCells::sizeLabel(*item));
    if (item->isVideo) {
        if (photo_) photo_->hide();
        // The player's view is made with the first movie featured.
        if (!video_) video_ = new VideoPlayerWidget(player_, media_);
        video_->show();
    } else {
        if (video_) video_->hide();
        if (!photo_)
            photo_ = new Thumbnail(*item, thumbnails_, false, media_);
        else
            photo_->setItem(*item);
        photo_->show();
    }
    placeMedia();
    updateGeometry();
}

int HeroCard::mediaHeight(int width) const { return std::min(kMaxMediaHeight, int(width / kAspect)); }

int HeroCard::heightForWidth(int width) const {
    if (!item_) return 0;
    return mediaHeight(width) + bar_->sizeHint().height();
}

QSize HeroCard::sizeHint() const { return {800, heightForWidth(width() > 0 ? width() : 800)}; }

void HeroCard::placeMedia() {
    const int height = mediaHeight(width());
    media_->setGeometry(0, 0, width(), height);
    // The picture keeps the card's aspect, centred on the black.
    const int mediaWidth = std::min(width(), int(height * kAspect));
    const QRect inner((width() - mediaWidth) / 2, 0, mediaWidth, height);
    if (video_) video_->setGeometry(inner);
    if (photo_) photo_->setGeometry(inner);
    bar_->setGeometry(0, height, width(), bar_->sizeHint().height());
}

void HeroCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != width()) updateGeometry();
    placeMedia();
    // The card, the media included, is cut to its rounded shape.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void HeroCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
    painter.fillPath(card, Palette::surface().resolved(scheme));
    painter.setPen(QPen(Palette::hairline().resolved(scheme), 0.5));
    painter.drawPath(card);
}
