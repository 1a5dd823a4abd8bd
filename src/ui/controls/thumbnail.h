#pragma once

#include "core/gallery_item.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;
class ThumbnailSource;

// The cached thumbnail view of a capture file: the cache's picture when it is
// there, the failure symbol when the file could not be read, and the busy
// dots meanwhile. Redraws when the cache reports a change for its file.
class Thumbnail final : public QWidget {
    Q_OBJECT

public:
    Thumbnail(const GalleryItem& item, ThumbnailSource& cache, bool fill = true, QWidget* parent = nullptr);

    const GalleryItem& item() const { return item_; }
    void setItem(const GalleryItem& item);
    bool fill() const { return fill_; }

    // What the view shows now.
    enum class Showing { picture, failure, loading };
    Showing showing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAccessibleName();

    GalleryItem item_;
    QPointer<ThumbnailSource> cache_;
    bool fill_;
    QVariantAnimation* busyCycle_;  // the busy dots' cycle, running while shown loading
    QImage scaled_;                  // the picture as last drawn, at the view's size
    qint64 scaledFrom_ = 0;          // the cache key of the picture it was drawn from
    QSize scaledFor_;
};
