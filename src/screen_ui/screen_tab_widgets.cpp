/*
 * Builds the labels, dividers and symbols of the screen tab and paints its small custom widgets.
 * The builder functions return widgets owned by the parent they are given; without one the caller
 * owns them. Dividers and capsules resolve their adaptive colour at each paint, while labels and
 * symbols get theirs once, when built. RecordGlyph keeps a single number, morph_, which its
 * animation drives through setMorph and from which paintEvent derives the whole shape.
 */
#include "screen_ui/screen_tab_widgets.h"

#include "core/time_scale.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ScreenTabWidgets {

QLabel* text(const QString& text, double pixels, QFont::Weight weight, const AdaptiveColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(pixelFont(label->font(), pixels, weight));
    setInk(label, colour.in(parent));
    return label;
}

QLabel* header(const QString& title, QWidget* parent) {
    QLabel* label = text(title, 9, QFont::Black, Palette::dim(), parent);
    // Replaces the font text() has just set; the colour set there stays.
    label->setFont(captionFont(label, 9, QFont::Black, 1));
    return label;
}

QWidget* divider(int indent, const AdaptiveColor& colour, QWidget* parent) {
    // A line of its own colour inside a transparent strip, so the indent
    // shows the card beneath.
    class Divider final : public QWidget {
    public:
        Divider(int indent, AdaptiveColor colour, QWidget* parent)
            : QWidget(parent), indent_(indent), colour_(std::move(colour)) {
            setFixedHeight(1);
            // A class local to a function cannot carry Q_OBJECT, so the object name is how other
            // code can find a divider.
            setObjectName(QStringLiteral("divider"));
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            // Only the part right of the indent is painted: an indent of 12 in a width of 300
            // gives a line of 288.
            painter.fillRect(QRectF(indent_, 0, width() - indent_, 1), colour_.in(this));
        }

    private:
        int indent_;
        AdaptiveColor colour_;
    };
    return new Divider(indent, colour, parent);
}

QLabel* symbol(const QString& name, int pixels, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    const int box = SymbolIcons::glyphBox(pixels);
    // Colour and pixel density are baked into the pixmap here, so a later change of either needs a
    // new pixmap.
    label->setPixmap(SymbolIcons::tinted(name, QSize(box, box), colour, label->devicePixelRatioF()));
    label->setFixedSize(box, box);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* labelBlock(const QString& title, const QString& subtitle, double titlePixels, QFont::Weight titleWeight,
                    QLabel** subtitleOut, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(text(title, titlePixels, titleWeight, Palette::chrome(), block));
    QLabel* sub = text(subtitle, 10, QFont::Normal, Palette::dim(), block);
    column->addWidget(sub);
    // The block still owns the label, so the caller's pointer is good only while the block lives.
    if (subtitleOut) *subtitleOut = sub;
    return block;
}

void setOpacity(QWidget* widget, double opacity) {
    if (opacity >= 1) {
        // Qt deletes the installed effect here, so no pointer to it may be kept elsewhere.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // The cast gives null both for no effect and for one of another kind; installing the new
    // effect then deletes the other. An opacity effect already in place is reused.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

}  // namespace ScreenTabWidgets

PlainRowButton::PlainRowButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not focus it, so clicking does not bring up the
    // focus ring.
    setFocusPolicy(Qt::TabFocus);
}

// Without a layout the size is invalid, which Qt reads as no recommendation.
QSize PlainRowButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }
QSize PlainRowButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

void PlainRowButton::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::accent(), 1.5));
    // The inset of 1 leaves room for the outer half of the 1.5 wide pen, which would otherwise be
    // cut at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

RecordGlyph::RecordGlyph(QWidget* parent) : QWidget(parent), spring_(this, "morph") {
    setFixedSize(30, 30);
    // This curve runs past its end value before settling, so morph_ goes briefly above 1 or below
    // 0 and paintEvent has to cope with both.
    spring_.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
}

void RecordGlyph::setRecording(bool recording) {
    const double target = recording ? 1 : 0;
    // Both sides are raised by 1 because qFuzzyCompare does not work against zero. The running
    // check catches a reversal right after the start: morph_ may still equal the new target while
    // the animation heads for the other one.
    if (qFuzzyCompare(morph_ + 1, target + 1) && spring_.state() != QAbstractAnimation::Running) return;
    spring_.stop();
    const int duration = TimeScale::milliseconds(0.26);
    if (duration <= 0 || !isVisible()) {
        setMorph(target);
        return;
    }
    spring_.setDuration(duration);
    // Starts from the current value, so a reversal halfway does not jump.
    spring_.setStartValue(morph_);
    spring_.setEndValue(target);
    spring_.start();
}

void RecordGlyph::setMorph(double morph) {
    morph_ = morph;
    update();
}

void RecordGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = Qt::white;
    ring.setAlphaF(0.9);
    painter.setPen(QPen(ring, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(1.25, 1.25, 27.5, 27.5));
    // Idle gives side 22 and radius 11, a full disc; recording gives side 11 and radius 3; halfway
    // it is 16.5 and 7.
    const double side = 22 + (11 - 22) * morph_;
    const double radius = 11 + (3 - 11) * morph_;
    const QRectF square(15 - side / 2, 15 - side / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::recording());
    // The limit matters when the curve overshoots below 0: at -0.1 the side is 23.1 and the radius
    // 11.8, more than half the side, so 11.55 is used.
    painter.drawRoundedRect(square, std::min(radius, side / 2), std::min(radius, side / 2));
}

FilledCapsule::FilledCapsule(const AdaptiveColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

void FilledCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_.in(this));
    const QRectF box = rect();
    // Half the shorter side: 40 by 20 gets radius 10 and a capsule, 20 by 20 a circle.
    const double radius = std::min(box.width(), box.height()) / 2;
    painter.drawRoundedRect(box, radius, radius);
}

// A minimum width of 0 lets a layout squeeze the label below its text, which paintEvent then
// elides.
QSize HeadElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void HeadElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QRect area = contentsRect();
    // Drawn here instead of by QLabel, which does not elide. The text is cut anew for the width at
    // each paint, and text() keeps the full string.
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideLeft, area.width()));
}
