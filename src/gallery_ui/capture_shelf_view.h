#pragma once

#include "core/gallery_item.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class CaptureListModel;
class QVariantAnimation;
class ThumbnailSource;

// The captures shelf: one tile per capture in a four-column grid, or one row
// per capture in a list, drawn from the capture list model. The view is as
// tall as all its cells and scrolls with the gallery's column; only the cells
// in the part on screen are painted, and only they ask the thumbnail cache
// for their pictures.
class CaptureShelfView final : public QWidget {
    Q_OBJECT

public:
    enum class Layout { grid, list };

    CaptureShelfView(CaptureListModel& model, ThumbnailSource& thumbnails, QWidget* parent = nullptr);

    Layout layoutMode() const { return layout_; }
    void setLayoutMode(Layout layout);
    void setFeatured(const std::optional<QString>& id);
    void setSelection(const QSet<QString>& selection, bool selecting);

    int columnCount() const;
    // How long, on its longer side, a movie's picture must be to fill the
    // widest tile the grid can draw on screens that many device pixels wide:
    // a 16:9 frame cut to the 4:3 tile of a window as wide as the widest
    // screen. At most the cache's photo bound, which is also the answer
    // when no screen is known.
    static int largestMoviePictureSide(const QList<int>& screenPixelWidths);
    // The same on the screens of this moment.
    static int largestMoviePictureSide();
    // Where the cell of a row is drawn, in this view's coordinates.
    QRect cellRect(int row) const;
    // The row under a point, or -1.
    int rowAt(const QPoint& point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {10, 0}; }

    // The rows painted by the last paint event (tests).
    const QList<int>& lastPainted() const { return painted_; }

Q_SIGNALS:
    void clicked(const GalleryItem& item);
    void menuRequested(const GalleryItem& item, const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int tileHeight(int width) const;
    static double columnWidth(int width);
    void repaintRow(int row);
    void contentChanged();

    CaptureListModel& model_;
    QPointer<ThumbnailSource> thumbnails_;
    Layout layout_ = Layout::grid;
    std::optional<QString> featured_;
    QSet<QString> selection_;
    bool selecting_ = false;
    QVariantAnimation* busyCycle_;
    QSet<int> loadingRows_;
    QList<int> painted_;
    int pressedRow_ = -1;
};
