/*
 * Paints a small capsule button that shows which way a figure faces. setGlyph() prepares the image
 * and tooltip and asks for a repaint; paintEvent() then centres that image, or a walking symbol
 * when there is none, beside a turn-round arrow. A press does not change the facing here: the
 * picture turns when setGlyph() is called again.
 */
#include "settings/facing_button.h"

#include "ui/controls/accent_tick.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QPainter>

namespace {

constexpr double kFrameHeight = 13;
constexpr double kFigurePixels = 11;
constexpr double kArrowPixels = 8.5;
constexpr double kArrowOpacity = 0.75;
constexpr double kSpacing = 3;

}  // namespace

FacingButton::FacingButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("facingButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize);
    // Colours are looked up while painting, so a new accent needs a repaint and nothing else.
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

void FacingButton::setGlyph(const QImage& frame, bool facingLeft) {
    // Mirrored once here, not at each paint. A null frame stays null, which paintEvent() takes as
    // the sign to draw the symbol, the same for both directions.
    shown_ = facingLeft && !frame.isNull() ? frame.mirrored(true, false) : frame;
    setToolTip(facingLeft ? tr("Facing left \u2014 click to turn round") : tr("Facing right \u2014 click to turn round"));
    update();
}

void FacingButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    painter.fillPath(GlassPainter::capsulePath(QRectF(rect())), Palette::recess().in(this));

    const double dpr = devicePixelRatioF();
    const QColor accent = Palette::accent();
    // The frame keeps its aspect at 13 points high; the figure is a symbol.
    const QSizeF glyphSize = shown_.isNull()
                                 ? QSizeF(SymbolIcons::glyphBox(kFigurePixels), SymbolIcons::glyphBox(kFigurePixels))
                                 : QSizeF(kFrameHeight * shown_.width() / std::max(1, shown_.height()), kFrameHeight);
    const int arrowBox = SymbolIcons::glyphBox(kArrowPixels);
    // A 26 × 20 frame is drawn 16.9 wide; the gap and the arrow's box are added so that the pair
    // is centred as a whole.
    const double contentWidth = glyphSize.width() + kSpacing + arrowBox;
    double x = (width() - contentWidth) / 2;
    const QRectF glyphRect(x, (height() - glyphSize.height()) / 2, glyphSize.width(), glyphSize.height());
    if (shown_.isNull()) {
        const int box = SymbolIcons::glyphBox(kFigurePixels);
        painter.drawPixmap(glyphRect.topLeft(),
                           SymbolIcons::tinted(QStringLiteral("figure.walk"), QSize(box, box), accent, dpr));
    } else {
        // The frames are drawn in one ink, as the tray draws them in the
        // desktop's text colour: their own black would vanish on dark glass.
        QImage inked = shown_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter ink(&inked);
        // SourceIn keeps the frame's alpha and replaces its colour. QImage detaches on write, so
        // shown_ keeps its own pixels.
        ink.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ink.fillRect(inked.rect(), Palette::chrome().in(this));
        // The painter must finish before the image it draws on is used as a source.
        ink.end();
        painter.drawImage(glyphRect, inked);
    }
    x += glyphSize.width() + kSpacing;
    // Multiplied so that the pressed state carries over: 0.75 at rest, 0.7 × 0.75 = 0.525 while
    // held down.
    painter.setOpacity(painter.opacity() * kArrowOpacity);
    painter.drawPixmap(QPointF(x, (height() - arrowBox) / 2.0),
                       SymbolIcons::tinted(QStringLiteral("arrow.triangle.2.circlepath"), QSize(arrowBox, arrowBox),
                                           accent, dpr));
}
