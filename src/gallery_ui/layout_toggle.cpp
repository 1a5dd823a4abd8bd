#include "gallery_ui/layout_toggle.h"

#include "core/app_preferences.h"
#include "gallery_ui/capture_cells.h"
#include "ui/painting/palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kInset = 2;
constexpr int kSpacing = 2;
constexpr GalleryLayout kLayouts[] = {GalleryLayout::grid, GalleryLayout::list};
const char* const kSymbols[] = {"square.grid.2x2", "list.bullet"};

}  // namespace

LayoutToggle::LayoutToggle(AppPreferences& preferences, QWidget* parent) : QWidget(parent), preferences_(preferences) {
    setObjectName(QStringLiteral("layoutToggle"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&preferences, &AppPreferences::galleryLayoutChanged, this, qOverload<>(&QWidget::update));
}

int LayoutToggle::litSegment() const {
    const std::optional<GalleryLayout> layout = preferences_.galleryLayout();
    for (int index = 0; index < 2; ++index)
        if (layout == kLayouts[index]) return index;
    return -1;
}

QRect LayoutToggle::segmentRect(int index) const {
    return QRect(QPoint(kInset + index * (kSegment.width() + kSpacing), kInset), kSegment);
}

QSize LayoutToggle::sizeHint() const {
    return {2 * kInset + 2 * kSegment.width() + kSpacing, 2 * kInset + kSegment.height()};
}

void LayoutToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::surface().resolved(scheme));
    painter.drawRoundedRect(rect(), 7, 7);
    const int lit = litSegment();
    for (int index = 0; index < 2; ++index) {
        const QRect box = segmentRect(index);
        if (index == lit) {
            painter.setBrush(Palette::accent());
            painter.drawRoundedRect(box, 5, 5);
        }
        const QColor ink = index == lit ? QColor(Qt::black) : Palette::dim().resolved(scheme);
        const QSize glyph(11, 11);
        painter.drawPixmap(box.center() - QPoint(glyph.width() / 2, glyph.height() / 2),
                           CaptureCells::symbol(QLatin1String(kSymbols[index]), glyph, ink, devicePixelRatioF()));
    }
}

void LayoutToggle::mouseReleaseEvent(QMouseEvent* event) {
    for (int index = 0; index < 2; ++index)
        if (segmentRect(index).contains(event->position().toPoint()))
            preferences_.setGalleryLayout(kLayouts[index]);
}
