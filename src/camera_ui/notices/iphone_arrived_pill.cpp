/*
 * Lays out and paints a dark capsule with a phone symbol, two lines of text and a real child
 * button. The name feeds the title, the title feeds the measured width, and a change of size moves
 * the button to the right edge. A click is only passed on as a signal; hiding the pill is left to
 * its owner. sizeHint and paintEvent add up the same paddings and spacings, so they have to be
 * changed together.
 */
#include "camera_ui/notices/iphone_arrived_pill.h"

#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double kPaddingX = 12;
constexpr double kPaddingY = 8;
constexpr double kSpacing = 8;
constexpr double kLineSpacing = 1;
constexpr double kSymbolSize = 12;
constexpr double kFillOpacity = 0.62;
constexpr double kSubtitleOpacity = 0.7;

}  // namespace

IPhoneArrivedPill::IPhoneArrivedPill(QWidget* parent)
    : QWidget(parent),
      useButton_(new CapsuleButton(tr("Use it"), CapsuleButton::Style::accent, CapsuleButton::Size::small, this)) {
    // Clicking the button leaves the keyboard focus where it was.
    useButton_->setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(useButton_, &QAbstractButton::clicked, this, &IPhoneArrivedPill::useRequested);
    // Needs the button, whose size hint is part of the pill's own.
    resize(sizeHint());
}

void IPhoneArrivedPill::setName(const QString& name) {
    // The screen sets the name again on every notice sync while an arrival runs, so an unchanged
    // one costs no layout or repaint.
    if (name == name_) return;
    name_ = name;
    updateGeometry();
    resize(sizeHint());
    // Needed even when the new title happens to be as wide as the old one, since the resize then
    // changes nothing.
    update();
}

QString IPhoneArrivedPill::title() const { return tr("%1 is available").arg(name_); }

QString IPhoneArrivedPill::subtitle() const { return tr("Tap iPhone above to use it"); }

QFont IPhoneArrivedPill::titleFont() const { return sizedFont(this, 12, QFont::DemiBold); }

QFont IPhoneArrivedPill::subtitleFont() const { return sizedFont(this, 10.5, QFont::Normal); }

double IPhoneArrivedPill::textWidth() const {
    // The wider line decides, so a short name still leaves room for the subtitle.
    return std::max(QFontMetricsF(titleFont()).horizontalAdvance(title()),
                    QFontMetricsF(subtitleFont()).horizontalAdvance(subtitle()));
}

QSize IPhoneArrivedPill::sizeHint() const {
    const QSize button = useButton_->sizeHint();
    const double textHeight = QFontMetricsF(titleFont()).height() + kLineSpacing + QFontMetricsF(subtitleFont()).height();
    const double width = 2 * kPaddingX + SymbolIcons::glyphBox(kSymbolSize) + kSpacing + textWidth() + kSpacing +
                         button.width();
    // The taller of text and button sets the height: with text 28 high and a button of 22 the pill
    // is 2 * 8 + 28 = 44.
    const double height = 2 * kPaddingY + std::max<double>(textHeight, button.height());
    // The extra 1 makes up for rounding down and matches the 1 added to the text rectangles in
    // paintEvent.
    return QSizeF(width + 1, height).toSize();
}

void IPhoneArrivedPill::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize button = useButton_->sizeHint();
    // Keeps kPaddingX free on the right, which leaves about kSpacing between the text and the
    // button when the pill has its hinted size.
    useButton_->setGeometry(width() - static_cast<int>(kPaddingX) - button.width(), (height() - button.height()) / 2,
                            button.width(), button.height());
}

void IPhoneArrivedPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QColor fill(Qt::black);
    fill.setAlphaF(static_cast<float>(kFillOpacity));
    painter.fillPath(GlassPainter::capsulePath(bounds), fill);

    const int box = SymbolIcons::glyphBox(kSymbolSize);
    painter.drawPixmap(QPointF(kPaddingX, bounds.center().y() - box / 2.0),
                       SymbolIcons::tinted(QStringLiteral("iphone.gen3"), QSize(box, box), Palette::accent(),
                                           devicePixelRatioF()));

    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const double textHeight = titleMetrics.height() + kLineSpacing + subtitleMetrics.height();
    const double x = kPaddingX + box + kSpacing;
    // Both lines are centred as one block, so the title starts half the block's height above the
    // middle.
    const double top = bounds.center().y() - textHeight / 2;
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x, top, textWidth() + 1, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title());
    painter.setFont(subtitleFont());
    QColor dimWhite(Qt::white);
    dimWhite.setAlphaF(static_cast<float>(kSubtitleOpacity));
    painter.setPen(dimWhite);
    painter.drawText(QRectF(x, top + titleMetrics.height() + kLineSpacing, textWidth() + 1, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitle());
}
