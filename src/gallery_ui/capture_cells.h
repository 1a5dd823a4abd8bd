#pragma once

#include "core/gallery_item.h"

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;
class ThumbnailSource;

// How one capture is drawn in the gallery's grid (a tile) and list (a row),
// and the selection badge over either. Painted straight into the view, so a
// large library costs no widget per capture; the picture comes from the
// thumbnail cache, which starts loading it when first asked.
namespace CaptureCells {

inline constexpr int kColumns = 4;
inline constexpr int kColumnSpacing = 12;
inline constexpr int kGridRowSpacing = 12;
inline constexpr double kTileMargin = 2.5;
inline constexpr int kRowHeight = 51 + 2 * 8;
inline constexpr int kListSpacing = 6;
inline constexpr int kMarkSide = 17 + 2 * 7;

// What a cell needs to know beyond its capture.
struct Look {
    bool featured = false;
    bool selecting = false;
    bool selected = false;
    double busyPhase = 0;  // where the busy dots are in their cycle
};

// Paints the tile or the row into `frame`; true when its picture is still
// loading (the view keeps its busy dots moving). A tile's picture, cut to its
// rounded shape under its caption, is drawn once per picture and size and
// then kept for the process (bounded in bytes), so scrolling back, a repaint
// and the next visit to the tab draw it in one copy. A kept drawing is only
// used while the cache still hands out the very picture it was made from.
bool paintTile(QPainter& painter, const QRect& frame, const GalleryItem& item, ThumbnailSource& cache,
               const Look& look, const QWidget* widget);
bool paintRow(QPainter& painter, const QRect& frame, const GalleryItem& item, ThumbnailSource& cache,
              const Look& look, const QWidget* widget);
// The badge drawn at `box` (kMarkSide square).
void paintSelectionMark(QPainter& painter, const QRect& box, bool selected);

// A symbol at a size in one colour, rendered once and kept (the glyphs of
// the gallery's chrome are drawn on every paint).
QPixmap symbol(const QString& name, QSize size, const QColor& colour, double devicePixelRatio);

// "Video" or "Photo", " · ", the file size in the current locale's SI units.
QString sizeLabel(const GalleryItem& item);
// The date with the time, in the current locale's short styles.
QString dateLabel(const QDateTime& created);

}  // namespace CaptureCells
