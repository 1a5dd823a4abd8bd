/*
 * Measures a symbol, a title and a wrapped detail into a capsule, then paints them over a soft
 * shadow. The constructor runs arrange() once, which fixes the detail's lines, the capsule, the
 * shadow and the widget's size; paintEvent() draws from those and repeats the same measures, so
 * the two must change together. The first paint starts the spring, and each change of its value
 * repaints the badge with a new opacity and scale.
 */
#include "updates/sheets/update_badge.h"

#include "ui/animated_value.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/symbol_icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 11;
constexpr int kSymbolGap = 9;
constexpr int kLineGap = 1;
constexpr double kSymbolPoints = 15;
// Blur and offset match the margins in the header: 14 - 5 = 9 above, 14 + 5 = 19 below and 14 at
// each side. Larger ones need larger margins, or the widget's edge clips the shadow.
constexpr double kShadowBlur = 14;
constexpr QPointF kShadowOffset{0, 5};
constexpr double kMarkWidth = 2.2;  // in the symbol's 24 units

// `text` wrapped at `width`, at most `maxLines` lines; when some is left
// over the last line takes it and is cut with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        consumed = line.textStart() + line.textLength();
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Text is left over only when the loop stopped at `maxLines`. It is joined to the last line
    // and the two are elided as one, so the ellipsis comes where the width runs out.
    if (consumed < text.size() && !lines.isEmpty()) {
        const QString rest = text.mid(consumed).trimmed();
        lines.back() = QFontMetricsF(font).elidedText(lines.back() + QLatin1Char(' ') + rest, Qt::ElideRight, width);
    }
    return lines;
}

}  // namespace

UpdateBadge::UpdateBadge(Look look, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), arrival_(new AnimatedValue(0, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(look_.title);
    setAccessibleDescription(look_.detail);
    connect(arrival_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    arrange();
}

QFont UpdateBadge::titleFont() const { return sizedFont(this, 13, QFont::Bold); }

QFont UpdateBadge::detailFont() const { return sizedFont(this, 10.5, QFont::Medium); }

void UpdateBadge::arrange() {
    const QFontMetricsF title(titleFont());
    const QFontMetricsF detail(detailFont());
    const int symbol = SymbolIcons::glyphBox(kSymbolPoints);
    const double chrome = 2 * kPaddingX + symbol + kSymbolGap;
    const double natural = std::max(title.horizontalAdvance(look_.title), detail.horizontalAdvance(look_.detail));
    double textWidth = natural;
    // With a maximum of 360 and a symbol box of 18, chrome is 32 + 18 + 9 = 59 and the text gets
    // at most 301.
    if (look_.maxWidth) textWidth = std::min(textWidth, *look_.maxWidth - chrome);
    detailLines_ = wrapped(look_.detail, detailFont(), textWidth, kDetailLines);

    // Wrapped lines can be narrower than the width they were wrapped at, so the capsule shrinks to
    // the widest. A title wider than `textWidth` does not widen it: paintEvent() elides it.
    double widest = title.horizontalAdvance(look_.title);
    for (const QString& line : detailLines_) widest = std::max(widest, detail.horizontalAdvance(line));
    const double width = chrome + std::min(widest, textWidth);
    const double text = title.height() + kLineGap + detailLines_.size() * detail.lineSpacing();
    capsule_ = QSize(int(std::ceil(width)), int(std::ceil(std::max<double>(symbol, text) + 2 * kPaddingY)));

    // capsuleRect() and sizeHint() read capsule_, so it has to be set by now.
    const QRect capsule = capsuleRect();
    shadow_.emplace(GlassPainter::roundedPath(capsule, capsule.height() / 2.0), QColor(0, 0, 0, 89), kShadowBlur,
                    kShadowOffset);
    resize(sizeHint());
    updateGeometry();
}

QRect UpdateBadge::capsuleRect() const { return {QPoint(kShadowSide, kShadowAbove), capsule_}; }

QSize UpdateBadge::sizeHint() const { return capsule_ + QSize(2 * kShadowSide, kShadowAbove + kShadowBelow); }

double UpdateBadge::opacity() const { return std::clamp(arrival_->value(), 0.0, 1.0); }

// Not clamped as the opacity is: from 0.94, a value of 0.5 gives 0.97, and a value past 1 grows
// the badge slightly beyond its full size.
double UpdateBadge::scale() const { return look_.startScale + (1 - look_.startScale) * arrival_->value(); }

void UpdateBadge::paintEvent(QPaintEvent*) {
    if (!arrived_) {
        // The first frame is drawn as the badge starts; the spring begins after it.
        arrived_ = true;
        // Queued, so it runs from the event loop after this paint has returned; with `this` as
        // context it is dropped if the badge is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { arrival_->animateTo(1, Timing::spring(look_.response, look_.damping)); },
            Qt::QueuedConnection);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF capsule(capsuleRect());
    const QPointF centre = capsule.center();
    painter.setOpacity(opacity());
    // Scales about the capsule's centre: without the two shifts the badge would grow out of the
    // widget's top left corner.
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);

    shadow_->paint(painter);
    painter.fillPath(GlassPainter::roundedPath(capsule, capsule.height() / 2), look_.fill);

    const int symbol = SymbolIcons::glyphBox(kSymbolPoints);
    const double left = capsule.left() + kPaddingX;
    const QPointF symbolAt(left, centre.y() - symbol / 2.0);
    painter.drawPixmap(symbolAt, SymbolIcons::tinted(look_.symbol, QSize(symbol, symbol), look_.ink, devicePixelRatioF()));
    {
        const QTransform onSymbol = QTransform::fromTranslate(symbolAt.x(), symbolAt.y()).scale(symbol / 24.0, symbol / 24.0);
        // The transform maps the path's points but not the pen, so the width is scaled by hand: in
        // a box of 18 it is 2.2 * 18 / 24 = 1.65.
        QPen cut(look_.fill, kMarkWidth * symbol / 24.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(onSymbol.map(look_.mark), cut);
    }

    const QFontMetricsF title(titleFont());
    const QFontMetricsF detail(detailFont());
    const double textLeft = left + symbol + kSymbolGap;
    const double textWidth = capsule.right() - kPaddingX - textLeft;
    const double textHeight = title.height() + kLineGap + detailLines_.size() * detail.lineSpacing();
    double y = centre.y() - textHeight / 2;
    painter.setFont(titleFont());
    painter.setPen(look_.ink);
    painter.drawText(QPointF(textLeft, y + title.ascent()), title.elidedText(look_.title, Qt::ElideRight, textWidth));
    y += title.height() + kLineGap;
    painter.setFont(detailFont());
    painter.setPen(look_.detailInk);
    for (const QString& line : detailLines_) {
        painter.drawText(QPointF(textLeft, y + detail.ascent()), line);
        y += detail.lineSpacing();
    }
}
