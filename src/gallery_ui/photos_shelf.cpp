/*
 * Shows one section of the photo library as one of four pages and paints its tiles. The albums
 * object is the source: its three change signals and setSection() all lead to follow(), which
 * picks the state, shows that page and matches the tiles to the entries. A tile asks the albums
 * for its picture when it is shown, or when it is handed another asset while visible, and repaints
 * once the answer arrives.
 */
#include "gallery_ui/photos_shelf.h"

#include "core/when_ready.h"
#include "gallery_ui/capture_cells.h"
#include "ui/controls/ink_label.h"
#include "ui/controls/thinking_dots.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"
#include "ui/painting/thumbnail_painting.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

PhotosThumbnail::PhotosThumbnail(const PhotosAlbums::Entry& entry, PhotosAlbums& albums, QWidget* parent)
    : QWidget(parent), entry_(entry), albums_(&albums) {
    setObjectName(entry.id);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The layout takes the height from heightForWidth(), so a tile 200 wide becomes 150 high.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PhotosThumbnail::setEntry(const PhotosAlbums::Entry& entry) {
    // The same asset with new data: the entry is replaced, the picture stays and nothing is
    // requested.
    if (entry.id == entry_.id) {
        entry_ = entry;
        return;
    }
    // A hidden tile only stores the entry here; showEvent() requests the picture later.
    entry_ = entry;
    // The previous picture stays until the new one is stored.
    if (isVisible()) load();
}

void PhotosThumbnail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Tiles that are never shown request nothing. Each show event requests again, even if a
    // picture is already held.
    load();
}

void PhotosThumbnail::load() {
    // The QPointer turns null once the albums object is destroyed, and a tile that outlives it
    // keeps the picture it has.
    if (!albums_) return;
    // Copied into the callback, because entry_ may have changed by the time the answer comes and
    // the check needs the id that was asked for.
    const QString requested = entry_.id;
    whenReady(albums_->thumbnail(entry_, QSize(320, 240)), this, [this, requested](const std::optional<QImage>& image) {
        if (requested != entry_.id) return;  // the tile shows another asset by now
        // An answer without a picture clears the old one, and paintEvent() then fills the tile
        // with the recess colour.
        image_ = image.value_or(QImage());
        update();
        Q_EMIT imageChanged();
    });
}

void PhotosThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    painter.setClipPath(shape);
    if (image_.isNull())
        painter.fillRect(rect(), Palette::recess().in(this));
    else
        ThumbnailPainting::drawPicture(painter, rect(), image_, true);
    // The badge's capsule is there whether or not it holds the movie glyph.
    const QRectF badge(6, height() - 6 - 12, entry_.isVideo ? 5 + 9 + 5 : 10, 12);
    // The badge sits 6 from the left and bottom edges: in a tile 120 high its top is at 120 − 6 −
    // 12 = 102. Its width is 19 with the glyph and 10 without.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
    painter.drawRoundedRect(badge, 6, 6);
    // The offset of 1.5 centres the 9 high glyph in the 12 high badge: (12 − 9) / 2.
    if (entry_.isVideo)
        painter.drawPixmap(QPointF(badge.left() + 5, badge.top() + 1.5),
                           CaptureCells::symbol(QStringLiteral("video.fill"), QSize(9, 9), Qt::white, devicePixelRatioF()));
}

// The labels and the dots start as children of the shelf and move to their pages once those exist.
// follow() has to run last, since it indexes pages_ and fills the grid.
PhotosShelf::PhotosShelf(PhotosAlbums& albums, QWidget* parent)
    : QWidget(parent),
      albums_(albums),
      unavailable_(new InkLabel(QString(), Palette::dim(), this)),
      dots_(new ThinkingDots(5, 3, std::nullopt, tr("Loading your captures"), this)),
      grid_(new QWidget(this)),
      gridLayout_(new QGridLayout(grid_)),
      nothing_(new InkLabel(QString(), Palette::dim(), this)) {
    setObjectName(QStringLiteral("photosShelf"));
    const QColor dimColour = Palette::dim().in(this);
    auto* lockPage = new QWidget(this);
    auto* lockColumn = new QVBoxLayout(lockPage);
    lockColumn->setContentsMargins(0, 40, 0, 40);
    lockColumn->setSpacing(10);
    auto* lock = new QLabel(lockPage);
    lock->setObjectName(QStringLiteral("lock"));
    lock->setPixmap(CaptureCells::symbol(QStringLiteral("lock"), QSize(26, 26), dimColour, devicePixelRatioF()));
    lock->setAlignment(Qt::AlignCenter);
    unavailable_->setParent(lockPage);
    unavailable_->setObjectName(QStringLiteral("unavailable"));
    unavailable_->setWordWrap(true);
    unavailable_->setAlignment(Qt::AlignCenter);
    unavailable_->setFixedWidth(320);
    unavailable_->setFont(sizedFont(unavailable_, 11.5));
    lockColumn->addWidget(lock);
    lockColumn->addWidget(unavailable_, 0, Qt::AlignHCenter);

    auto* dotsPage = new QWidget(this);
    auto* dotsColumn = new QVBoxLayout(dotsPage);
    dotsColumn->setContentsMargins(0, 40, 0, 40);
    dots_->setParent(dotsPage);
    dotsColumn->addWidget(dots_, 0, Qt::AlignCenter);

    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setHorizontalSpacing(12);
    gridLayout_->setVerticalSpacing(12);
    // Equal stretch keeps four columns of one width, so a lone tile takes a quarter of the row
    // instead of all of it.
    for (int column = 0; column < 4; ++column) gridLayout_->setColumnStretch(column, 1);

    auto* nothingPage = new QWidget(this);
    auto* nothingColumn = new QVBoxLayout(nothingPage);
    nothingColumn->setContentsMargins(0, 40, 0, 40);
    nothing_->setParent(nothingPage);
    nothing_->setAlignment(Qt::AlignCenter);
    nothing_->setFont(sizedFont(nothing_, 11.5));
    nothingColumn->addWidget(nothing_);

    // One page at a time; a column of pages of which only one is shown keeps
    // the wrapped texts at their full height.
    pages_ = {lockPage, dotsPage, grid_, nothingPage};
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    for (QWidget* page : pages_) column->addWidget(page);

    // One handler serves all three signals because it reads the whole state afresh, so the order
    // in which they arrive does not matter.
    connect(&albums, &PhotosAlbums::entriesChanged, this, &PhotosShelf::follow);
    connect(&albums, &PhotosAlbums::isLoadingChanged, this, &PhotosShelf::follow);
    connect(&albums, &PhotosAlbums::unavailableChanged, this, &PhotosShelf::follow);
    follow();
}

// The section only selects the wording of the empty page; the entries come from albums_ whichever
// section is set.
void PhotosShelf::setSection(PhotosAlbums::Section section) {
    section_ = section;
    follow();
}

// The sentence on the page now showing; the loading and grid states have none and give an empty
// string.
QString PhotosShelf::message() const {
    switch (showing_) {
    case Showing::unavailable: return unavailable_->text();
    case Showing::nothing: return nothing_->text();
    default: return {};
    }
}

void PhotosShelf::follow() {
    // The first state that applies: the access sentence, loading, the assets, nothing.
    if (albums_.unavailable()) {
        showing_ = Showing::unavailable;
        unavailable_->setText(*albums_.unavailable());
        // Centred, a wrapped text gets the height of its wrapped lines only when told.
        unavailable_->setMinimumHeight(unavailable_->heightForWidth(unavailable_->width()));
    } else if (albums_.isLoading()) {
        showing_ = Showing::loading;
    } else if (!albums_.entries().isEmpty()) {
        showing_ = Showing::grid;
    } else {
        showing_ = Showing::nothing;
        nothing_->setText(section_ == PhotosAlbums::Section::hidden ? tr("Nothing hidden.")
                                                                    : tr("Nothing recently deleted."));
    }
    // Showing doubles as the index into pages_ (unavailable 0, loading 1, grid 2, nothing 3), so
    // the enum and the array must keep the same order.
    for (int index = 0; index < int(pages_.size()); ++index) pages_[index]->setVisible(index == int(showing_));

    // Tiles follow the entries in every state, even while another page is showing.
    const QList<PhotosAlbums::Entry>& entries = albums_.entries();
    // Tiles are kept and handed their new entries; extra ones go.
    while (tiles_.size() > entries.size()) delete tiles_.takeLast();
    // Tiles match entries by position, not by id. Going from 6 entries to 4 deletes the last two
    // tiles and hands entries 0 to 3 to the rest, which reload only where the id differs.
    for (int index = 0; index < entries.size(); ++index) {
        if (index < tiles_.size()) {
            tiles_.at(index)->setEntry(entries.at(index));
            continue;
        }
        auto* tile = new PhotosThumbnail(entries.at(index), albums_, grid_);
        // Four tiles to a row: index 5 lands in row 1, column 1. Surviving tiles never change
        // cells, so a new one always takes the next free cell.
        gridLayout_->addWidget(tile, index / 4, index % 4, Qt::AlignTop);
        tiles_.append(tile);
    }
}
