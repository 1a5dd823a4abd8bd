/*
 * Draws a model's captures as a grid or a list inside one widget and reports clicks and menu
 * requests by capture. cellRect is the shared geometry: painting, partial repaints and hit tests
 * go through it, and heightForWidth has to add up to the same cells and gaps. Model and thumbnail
 * signals end in update(), and paintEvent then draws the cells near the exposed area. A cell that
 * reports its picture as loading starts the busy animation, whose ticks ask for those rows again.
 */
#include "gallery_ui/capture_shelf_view.h"

#include "core/thumbnail_source.h"
#include "gallery_ui/capture_cells.h"
#include "gallery_ui/capture_list_model.h"
#include "library/thumbnail_cache.h"
#include "ui/controls/thinking_dots.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

using namespace CaptureCells;

CaptureShelfView::CaptureShelfView(CaptureListModel& model, ThumbnailSource& thumbnails, QWidget* parent)
    : QWidget(parent), model_(model), thumbnails_(&thumbnails), busyCycle_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("captureShelf"));
    // The height is fixed by the content but depends on the width, so layouts have to ask
    // heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Inserts and removes shift later cells and may change the total height, so they need new
    // geometry and a full repaint. The model reports a moved row as a remove and an insert, so
    // these cover moves too.
    connect(&model, &QAbstractItemModel::rowsInserted, this, &CaptureShelfView::contentChanged);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &CaptureShelfView::contentChanged);
    connect(&model, &QAbstractItemModel::modelReset, this, &CaptureShelfView::contentChanged);
    // Changed rows stay in place, so repainting their cells is enough.
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                for (int row = first.row(); row <= last.row(); ++row) repaintRow(row);
            });
    // A picture for a file the model doesn't list gives row -1, which repaintRow ignores.
    connect(&thumbnails, &ThumbnailSource::changed, this, [this](const QString& url) { repaintRow(model_.rowOf(url)); });
    connect(busyCycle_, &QVariantAnimation::valueChanged, this, [this] {
        // update() only schedules a paint, so paintEvent can't alter the set during this loop.
        for (int row : std::as_const(loadingRows_)) repaintRow(row);
    });
}

void CaptureShelfView::setLayoutMode(Layout layout) {
    if (layout == layout_) return;
    layout_ = layout;
    contentChanged();
}

void CaptureShelfView::setFeatured(const std::optional<QString>& id) {
    if (id == featured_) return;
    // Looked up before featured_ is replaced, so the tile losing its shadow is repainted as well
    // as the one gaining it.
    const int before = featured_ ? model_.rowOf(*featured_) : -1;
    featured_ = id;
    repaintRow(before);
    repaintRow(id ? model_.rowOf(*id) : -1);
}

void CaptureShelfView::setSelection(const QSet<QString>& selection, bool selecting) {
    if (selection == selection_ && selecting == selecting_) return;
    selection_ = selection;
    selecting_ = selecting;
    update();
}

int CaptureShelfView::columnCount() const { return layout_ == Layout::grid ? kColumns : 1; }

// At width 600 the three gaps take 36, leaving 141 for each column. The floor of 10 keeps the size
// positive in a very narrow view.
double CaptureShelfView::columnWidth(int width) {
    return std::max(10.0, (width - (kColumns - 1) * kColumnSpacing) / double(kColumns));
}

int CaptureShelfView::largestMoviePictureSide(const QList<int>& screenPixelWidths) {
    const auto widest = std::max_element(screenPixelWidths.begin(), screenPixelWidths.end());
    if (widest == screenPixelWidths.end()) return ThumbnailCache::kPhotoMaxSide;
    // Cut to a 4:3 tile, a 16:9 frame's height fills the tile's, so its width is 4/3 of the tile's.
    return std::min(ThumbnailCache::kPhotoMaxSide, int(std::ceil(columnWidth(*widest) * 4.0 / 3.0)));
}

// Widths are taken in device pixels: a screen 1280 wide at ratio 1.5 counts as 1920, which gives a
// column of 471 and a side of 628, unless kPhotoMaxSide is smaller.
int CaptureShelfView::largestMoviePictureSide() {
    QList<int> widths;
    for (const QScreen* screen : QGuiApplication::screens())
        widths.append(int(std::ceil(screen->geometry().width() * screen->devicePixelRatio())));
    return largestMoviePictureSide(widths);
}

// The 4:3 shape applies to the picture inside the margins: a column of 141 leaves 136, so 102
// high, and 107 with the margins back.
int CaptureShelfView::tileHeight(int width) const {
    const double column = columnWidth(width);
    return int(std::lround((column - 2 * kTileMargin) * 3.0 / 4.0 + 2 * kTileMargin));
}

int CaptureShelfView::heightForWidth(int width) const {
    const int count = model_.rowCount();
    if (count == 0) return 0;
    if (layout_ == Layout::list) return count * kRowHeight + (count - 1) * kListSpacing;
    // Rounds up so a part-filled last line counts: 5 captures make 2 lines, 226 high at width 600.
    const int rows = (count + kColumns - 1) / kColumns;
    return rows * tileHeight(width) + (rows - 1) * kGridRowSpacing;
}

// The hint follows the width the view has now, so a layout that does not ask
// for the height at a width still settles on the right height.
QSize CaptureShelfView::sizeHint() const { return {600, heightForWidth(width() > 0 ? width() : 600)}; }

void CaptureShelfView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the width affects the height wanted; a change of height alone needs no new layout pass.
    if (event->oldSize().width() != width()) updateGeometry();
}

// A row out of range yields an empty rectangle, which repaintRow and rowAt rely on instead of
// checking themselves.
QRect CaptureShelfView::cellRect(int row) const {
    if (row < 0 || row >= model_.rowCount()) return {};
    if (layout_ == Layout::list) return QRect(0, row * (kRowHeight + kListSpacing), width(), kRowHeight);
    const double column = columnWidth(width());
    const int height = tileHeight(width());
    const int x = int(std::lround((row % kColumns) * (column + kColumnSpacing)));
    // Both edges are rounded from the exact position, so fractions don't add up across the line.
    // At width 601 the columns are 141.25 wide and the last one runs from 460 to exactly 601.
    const int right = int(std::lround((row % kColumns) * (column + kColumnSpacing) + column));
    return QRect(x, (row / kColumns) * (height + kGridRowSpacing), right - x, height);
}

int CaptureShelfView::rowAt(const QPoint& point) const {
    if (point.x() < 0 || point.y() < 0 || point.x() >= width()) return -1;
    int row = -1;
    if (layout_ == Layout::list) {
        row = point.y() / (kRowHeight + kListSpacing);
    } else {
        const double column = columnWidth(width());
        const int line = point.y() / (tileHeight(width()) + kGridRowSpacing);
        const int col = std::min(kColumns - 1, int(point.x() / (column + kColumnSpacing)));
        row = line * kColumns + col;
    }
    // The division also counts the gap below or beside a cell, and can land past the last capture;
    // this test turns both into -1. In the list, y = 70 divides to row 0, which ends at 66.
    return cellRect(row).contains(point) ? row : -1;
}

void CaptureShelfView::repaintRow(int row) {
    const QRect rect = cellRect(row);
    if (!rect.isEmpty()) update(rect.adjusted(-10, -10, 10, 14));  // the featured tile's shadow
}

void CaptureShelfView::contentChanged() {
    updateGeometry();
    update();
}

void CaptureShelfView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painted_.clear();
    loadingRows_.clear();
    const int count = model_.rowCount();
    if (count == 0 || !thumbnails_) return;
    const QRect area = event->rect();
    // Only the rows that meet the area to paint.
    int first = 0;
    int last = count - 1;
    if (layout_ == Layout::list) {
        first = std::max(0, area.top() / (kRowHeight + kListSpacing));
        last = std::min(count - 1, area.bottom() / (kRowHeight + kListSpacing));
    } else {
        const int line = tileHeight(width()) + kGridRowSpacing;
        // Widened by the shadow's reach, 14 below a tile and 10 above. At width 600 a line takes
        // 119, so an area from 200 to 300 gives rows 4 to 11; the test in the loop then drops
        // cells that don't meet it.
        first = std::max(0, (area.top() - 14) / line * kColumns);
        last = std::min(count - 1, ((area.bottom() + 10) / line + 1) * kColumns - 1);
    }
    // Read once, so the dots of all cells in this paint are in step.
    const double phase = busyCycle_->currentValue().toDouble();
    for (int row = first; row <= last; ++row) {
        const QRect cell = cellRect(row);
        if (!cell.adjusted(-10, -10, 10, 14).intersects(area)) continue;
        const GalleryItem& item = model_.item(row);
        Look look;
        look.featured = featured_ && *featured_ == item.url;
        look.selecting = selecting_;
        look.selected = selection_.contains(item.url);
        look.busyPhase = phase;
        const bool loading = layout_ == Layout::grid ? paintTile(painter, cell, item, *thumbnails_, look, this)
                                                     : paintRow(painter, cell, item, *thumbnails_, look, this);
        painted_.append(row);
        if (loading) loadingRows_.insert(row);
    }
    // A cycle already running is left alone, since its own ticks lead back to this paint.
    if (loadingRows_.isEmpty())
        busyCycle_->stop();
    else if (busyCycle_->state() != QAbstractAnimation::Running)
        ThinkingDots::startCycle(*busyCycle_);
}

void CaptureShelfView::mousePressEvent(QMouseEvent* event) {
    pressedRow_ = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    event->accept();
}

void CaptureShelfView::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    // A click needs press and release in the same cell. The row >= 0 test matters because a press
    // and release in a gap are both -1 and would match.
    if (event->button() == Qt::LeftButton && row >= 0 && row == pressedRow_) Q_EMIT clicked(model_.item(row));
    pressedRow_ = -1;
    event->accept();
}

void CaptureShelfView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAt(event->pos());
    if (row < 0) return;
    Q_EMIT menuRequested(model_.item(row), event->globalPos());
    event->accept();
}

void CaptureShelfView::hideEvent(QHideEvent* event) {
    // The next paint that finds a picture still loading starts the cycle again.
    busyCycle_->stop();
    QWidget::hideEvent(event);
}
