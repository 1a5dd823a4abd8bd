#include "ui/controls/capsule_button.h"

#include "ui/controls/accent_tick.h"
#include "ui/painting/banded_paint.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/scene_backing.h"
#include "ui/painting/symbol_icons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The measures of one size, in pixels. A font of 0 pixels keeps the widget's size.
struct Metrics {
    double pixels = 0;
    QFont::Weight weight = QFont::Normal;
    double paddingX = 0;
    double paddingXAlone = -1;  // the side padding of a symbol with no title, with no slack; -1: paddingX and the slack
    double paddingY = 0;
    double corner = 0;         // 0: a capsule, its ends half its height
    double minWidth = 0;       // the hint's least width
    double slack = 0;          // added to the hint's width (a pixel keeps a fractional advance from clipping)
    int symbolBox = 14;        // a symbol's square: SymbolIcons::glyphBox(11)
    double symbolSpacing = 6;  // between the symbol and the title
    int minimumWidth = -1;     // -1: Qt's own least size; 0: the whole hint; else this width at the hint's height
    bool leading = false;      // the symbol and title start at the padding rather than centred
    bool marksCheck = false;   // the title leads, and a check mark trails it while checked
    bool banded = false;       // the fill is painted in bands (a bar repaints with every scroll)
    bool wholeMetrics = false; // measured in whole pixels, as a label beside it is
    bool placedWhole = false;  // its title and symbol placed on whole pixels
    bool roundedUp = false;    // the hint's size rounded up to whole pixels, not to the nearest
};

constexpr int kCheckBox = 10;  // SymbolIcons::glyphBox(8)
constexpr double kCheckSpacing = 5;
// Rows per band of a banded fill: the rounded ends' anti-aliased edges are
// several spans a row, and a capsule painted whole is enough spans for Qt to
// hand the fill to its thread pool.
constexpr int kBandRows = 10;

const Metrics& metrics(CapsuleButton::Size size) {
    using Size = CapsuleButton::Size;
    static const Metrics text{.pixels = 11, .wholeMetrics = true};
    static const Metrics pill{.pixels = 11, .weight = QFont::Bold, .paddingX = 8, .paddingY = 5, .minWidth = 34};
    static const Metrics small{.pixels = 11, .weight = QFont::DemiBold, .paddingX = 11, .paddingY = 5, .slack = 1};
    static const Metrics field{.pixels = 12, .weight = QFont::DemiBold, .paddingX = 10, .paddingY = 5};
    static const Metrics medium{.pixels = 11.5, .weight = QFont::Medium, .paddingX = 12, .paddingY = 6, .slack = 1};
    static const Metrics large{.pixels = 12.5, .weight = QFont::DemiBold, .paddingX = 18, .paddingY = 7, .slack = 1};
    static const Metrics sheet{.pixels = 12.5, .paddingX = 16, .paddingY = 8, .slack = 1};
    static const Metrics header{.pixels = 12, .weight = QFont::DemiBold, .paddingX = 13, .paddingY = 6};
    static const Metrics prominent{
        .pixels = 12, .weight = QFont::DemiBold, .paddingX = 16, .paddingY = 9, .leading = true};
    static const Metrics footer{
        .pixels = 12, .weight = QFont::DemiBold, .paddingX = 7, .paddingY = 7, .symbolSpacing = 7};
    static const Metrics bar{.weight = QFont::Medium,
                             .paddingX = 10,
                             .paddingY = 6,
                             .corner = 12,
                             .symbolBox = 12,
                             .symbolSpacing = 4,
                             .minimumWidth = 0,
                             .banded = true,
                             .wholeMetrics = true,
                             .placedWhole = true};
    static const Metrics barSlim = [] {
        Metrics slim = bar;
        slim.paddingY = 5;
        return slim;
    }();
    static const Metrics chip{.pixels = 11.5, .paddingX = 8, .paddingY = 8, .corner = 7};
    static const Metrics checkChip{.pixels = 11,
                                   .paddingX = 10,
                                   .paddingY = 7,
                                   .corner = 7,
                                   .slack = kCheckBox + kCheckSpacing,
                                   .minimumWidth = 10,
                                   .marksCheck = true};
    static const Metrics segment{.pixels = 10, .weight = QFont::DemiBold, .paddingX = 8, .paddingY = 5, .slack = 1};
    // The 8 px type gives these their height only: they have no title.
    static const Metrics icon{.pixels = 8, .paddingX = 6, .paddingY = 6, .corner = 8};
    static const Metrics symbol{.pixels = 8, .paddingX = 6.5, .paddingY = 4.5, .symbolBox = 11};
    static const Metrics disc{.pixels = 8, .placedWhole = true};
    static const Metrics caption{.pixels = 9,
                                 .weight = QFont::Black,
                                 .paddingX = 8,
                                 .paddingY = 4,
                                 .slack = 1,
                                 .symbolBox = 10,
                                 .symbolSpacing = 4};
    static const Metrics tab{.pixels = 12,
                             .weight = QFont::DemiBold,
                             .paddingX = 12,
                             .paddingY = 7,
                             .symbolBox = 13,  // SymbolIcons::glyphBox(10.5)
                             .symbolSpacing = 5};
    static const Metrics topTab{.pixels = 12,
                                .weight = QFont::DemiBold,
                                .paddingX = 14,
                                .paddingXAlone = 12,
                                .paddingY = 8,
                                .symbolBox = 15,  // SymbolIcons::glyphBox(12)
                                .symbolSpacing = 5,
                                .roundedUp = true};
    static const Metrics menu{.pixels = 12,
                              .weight = QFont::Bold,
                              .paddingX = 9,
                              .paddingY = 5,
                              .slack = 1,
                              .symbolBox = 9,  // SymbolIcons::glyphBox(7)
                              .symbolSpacing = 3};
    static const Metrics wide{.pixels = 14, .weight = QFont::DemiBold, .paddingX = 20, .paddingY = 13, .slack = 1};
    switch (size) {
    case Size::text: return text;
    case Size::pill: return pill;
    case Size::small: return small;
    case Size::field: return field;
    case Size::medium: return medium;
    case Size::large: return large;
    case Size::sheet: return sheet;
    case Size::header: return header;
    case Size::prominent: return prominent;
    case Size::footer: return footer;
    case Size::bar: return bar;
    case Size::barSlim: return barSlim;
    case Size::chip: return chip;
    case Size::checkChip: return checkChip;
    case Size::segment: return segment;
    case Size::icon: return icon;
    case Size::symbol: return symbol;
    case Size::disc: return disc;
    case Size::caption: return caption;
    case Size::tab: return tab;
    case Size::topTab: return topTab;
    case Size::menu: return menu;
    case Size::wide: return wide;
    }
    return text;
}

// Styles its owner lights: a click does not check them.
bool isChoice(CapsuleButton::Style style) {
    using Style = CapsuleButton::Style;
    return style == Style::choice || style == Style::segment || style == Style::glassSegment;
}

// The room beside the content: a symbol alone may sit tighter than a title.
double sideRoom(const Metrics& measures, bool titled) {
    if (!titled && measures.paddingXAlone >= 0) return 2 * measures.paddingXAlone;
    return 2 * measures.paddingX + measures.slack;
}

QColor washOf(QColor ink) {
    ink.setAlphaF(0.12f);
    return ink;
}

}  // namespace

CapsuleButton::CapsuleButton(const QString& text, Style style, Size size, QWidget* parent)
    : QAbstractButton(parent), style_(style), size_(size) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setCheckable(isChoice(style));
    const Metrics& measures = metrics(size);
    if (measures.pixels <= 0) {
        QFont own = font();
        own.setWeight(measures.weight);
        setFont(own);
    } else if (measures.pixels == std::floor(measures.pixels)) {
        setFont(pixelFont(font(), measures.pixels, measures.weight));
    } else {
        setFont(sizedFont(this, measures.pixels, measures.weight));
    }
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

void CapsuleButton::setButtonStyle(Style style) {
    if (style_ == style) return;
    style_ = style;
    setCheckable(isChoice(style));
    updateGeometry();
    update();
}

void CapsuleButton::setSymbol(const QString& name, int box) {
    if (symbol_ == name && symbolBox_ == box) return;
    symbol_ = name;
    symbolBox_ = box;
    updateGeometry();
    update();
}

void CapsuleButton::setSymbolTrailing(bool trailing) {
    if (symbolTrailing_ == trailing) return;
    symbolTrailing_ = trailing;
    update();
}

int CapsuleButton::symbolBox() const { return symbolBox_ > 0 ? symbolBox_ : metrics(size_).symbolBox; }

QColor CapsuleButton::ink() const {
    switch (style_) {
    case Style::accent: return Qt::black;
    case Style::raised: return Palette::chrome().in(this);
    // Accent text reads on the light fills only in a darker shade.
    case Style::recessed:
    case Style::raisedAccent:
    case Style::tinted: return Palette::accentInk(this, fill());
    case Style::recessedChrome: return Palette::chrome().in(this);
    case Style::recessedDim: return Palette::dim().in(this);
    case Style::link: return Palette::accentInk(this);
    case Style::plain: return Palette::chrome().in(this);
    case Style::warning: return Palette::recording();
    case Style::destructive: return Palette::recording();
    case Style::choice:
    case Style::segment: return isChecked() ? QColor(Qt::black) : Palette::chrome().in(this);
    case Style::glassSegment: return isChecked() ? Palette::accentInk(this) : Palette::dim().in(this);
    // The accent in the shade that reads on the scene's backing, whatever
    // the picture behind it.
    case Style::glass: return SceneBacking::ink(Palette::accent(), Palette::colorSchemeOf(this));
    case Style::overPicture: return Qt::white;
    }
    return Palette::chrome().in(this);
}

QColor CapsuleButton::fill() const {
    switch (style_) {
    case Style::accent: return Palette::accent();
    case Style::raised: return Palette::surface().in(this);
    case Style::recessed:
    case Style::recessedChrome:
    case Style::recessedDim: return Palette::recess().in(this);
    case Style::raisedAccent: return Palette::surface().in(this);
    case Style::tinted: return washOf(Palette::accent());
    case Style::destructive: return washOf(Palette::recording());
    case Style::link:
    case Style::plain:
    case Style::warning: return Qt::transparent;
    case Style::choice: return isChecked() ? Palette::accent() : Palette::surface().in(this);
    case Style::segment:
    case Style::glassSegment: return Qt::transparent;
    // Painted as the scene's backing, not filled: this is what it reads as.
    case Style::glass: return SceneBacking::fill(Palette::colorSchemeOf(this));
    case Style::overPicture: return QColor(0, 0, 0, 140);
    }
    return Qt::transparent;
}

QFont CapsuleButton::labelFont() const {
    QFont label = font();
    if (style_ == Style::choice && isChecked() && label.weight() < QFont::DemiBold) label.setWeight(QFont::DemiBold);
    return label;
}

QSize CapsuleButton::sizeHint() const {
    const Metrics& measures = metrics(size_);
    const QFont font = labelFont();
    const QFontMetricsF type(font);
    const QFontMetrics whole(font);
    // Whole pixels, never fewer than the title's exact advance: the title is
    // drawn (and cut short) by the exact one, which hinting may make wider.
    const double advance = measures.wholeMetrics
                               ? std::max<double>(whole.horizontalAdvance(text()), std::ceil(type.horizontalAdvance(text())))
                               : type.horizontalAdvance(text());
    double width = advance + sideRoom(measures, !text().isEmpty());
    double height = measures.wholeMetrics ? whole.height() : type.height();
    if (!symbol_.isEmpty()) {
        width += symbolBox() + (text().isEmpty() ? 0 : measures.symbolSpacing);
        height = std::max<double>(height, symbolBox());
    }
    const QSizeF hint(std::max(width, measures.minWidth), height + 2 * measures.paddingY);
    if (measures.roundedUp) return {int(std::ceil(hint.width())), int(std::ceil(hint.height()))};
    return hint.toSize();
}

QSize CapsuleButton::minimumSizeHint() const {
    const int least = metrics(size_).minimumWidth;
    if (least < 0) return QAbstractButton::minimumSizeHint();
    if (least == 0) return sizeHint();
    return {least, sizeHint().height()};
}

void CapsuleButton::nextCheckState() {}  // a choice is lit by its owner

void CapsuleButton::paintFill(QPainter& painter, const QColor& fill) {
    const Metrics& measures = metrics(size_);
    const QRectF box(rect());
    const double radius = measures.corner > 0 ? measures.corner : std::min(box.width(), box.height()) / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.7 : isEnabled() ? 1.0 : 0.5);
    painter.fillPath(GlassPainter::roundedPath(box, radius), fill);
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    const Metrics& measures = metrics(size_);
    const QColor fillColour = fill();
    const bool glass = style_ == Style::glass;
    if (!glass && fillColour.alpha() > 0 && measures.banded)
        BandedPaint::paint(*this, kBandRows, [&](QPainter& painter) { paintFill(painter, fillColour); });

    QPainter painter(this);
    if (glass) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isDown() ? 0.7 : isEnabled() ? 1.0 : 0.5);
        SceneBacking::paintCapsule(painter, QRectF(rect()), Palette::colorSchemeOf(this));
    } else if (fillColour.alpha() > 0 && !measures.banded) {
        paintFill(painter, fillColour);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.7 : isEnabled() ? 1.0 : 0.5);

    const QColor inkColour = ink();
    const QFont font = labelFont();
    const QFontMetricsF type(font);
    const QRectF box(rect());
    const double dpr = devicePixelRatioF();
    painter.setFont(font);

    if (measures.marksCheck) {
        const bool marked = isChecked();
        const QRectF title(measures.paddingX, 0,
                           width() - 2 * measures.paddingX - (marked ? kCheckBox + kCheckSpacing : 0), height());
        painter.setPen(inkColour);
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, type.elidedText(text(), Qt::ElideRight, title.width()));
        if (marked)
            painter.drawPixmap(QPointF(width() - measures.paddingX - kCheckBox, (height() - kCheckBox) / 2.0),
                               SymbolIcons::tinted(QStringLiteral("checkmark"), QSize(kCheckBox, kCheckBox), inkColour, dpr));
        return;
    }

    if (measures.placedWhole) {
        // The symbol and the title centred together on whole pixels.
        const int advance = QFontMetrics(font).horizontalAdvance(text());
        const bool hasSymbol = !symbol_.isEmpty();
        const int box = symbolBox();
        const int symbolRoom = hasSymbol ? box + (text().isEmpty() ? 0 : int(measures.symbolSpacing)) : 0;
        const int left = (width() - symbolRoom - advance) / 2;
        const int titleX = hasSymbol && !symbolTrailing_ ? left + symbolRoom : left;
        if (hasSymbol) {
            const int symbolX = symbolTrailing_ ? left + advance + symbolRoom - box : left;
            painter.drawPixmap(QPoint(symbolX, (height() - box) / 2),
                               SymbolIcons::tinted(symbol_, QSize(box, box), inkColour, dpr));
        }
        painter.setPen(inkColour);
        painter.drawText(QRect(titleX, 0, advance + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        return;
    }

    if (symbol_.isEmpty()) {
        // Room for an ellipsis when squeezed.
        const double inset = std::min(measures.paddingX, 4.0);
        painter.setPen(inkColour);
        painter.drawText(box, Qt::AlignCenter, type.elidedText(text(), Qt::ElideRight, box.width() - 2 * inset));
        return;
    }

    // The symbol and the title, centred together or from the leading padding.
    const int symbolSide = symbolBox();
    const double advance = type.horizontalAdvance(text());
    const double group = symbolSide + (text().isEmpty() ? 0 : measures.symbolSpacing + advance);
    const double x = measures.leading ? measures.paddingX : (box.width() - group) / 2;
    const double symbolX = symbolTrailing_ ? x + group - symbolSide : x;
    painter.drawPixmap(QPointF(symbolX, (box.height() - symbolSide) / 2),
                       SymbolIcons::tinted(symbol_, QSize(symbolSide, symbolSide), inkColour, dpr));
    if (text().isEmpty()) return;
    painter.setPen(inkColour);
    const double titleX = symbolTrailing_ ? x : x + symbolSide + measures.symbolSpacing;
    const double titleRight = symbolTrailing_ ? symbolX - measures.symbolSpacing : box.width();
    painter.drawText(QRectF(titleX, 0, std::max(0.0, titleRight - titleX), box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}
