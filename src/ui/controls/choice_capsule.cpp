/*
 * Lays out a row of checkable chips and paints a highlight behind the lit one. A click only emits
 * chosen; the owner answers with setSelected, which notes where the highlight stands, moves the
 * check and the titles, and then either runs slide_ from 0 to 1 or puts it straight at 1. Changes
 * of slide_ ask for a repaint, and paintEvent takes from highlightRect the blend of from_ and the
 * lit chip's geometry. A slide needs setSelected to be called while chosen is being emitted, since
 * clicked_ names the chip only that long.
 */
#include "ui/controls/choice_capsule.h"

#include "ui/controls/accent_tick.h"
#include "ui/animated_value.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/soft_shadow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

// The lit chip's glow: the accent at 0.3, six points of blur, a point down.
constexpr double kGlowOpacity = 0.3;
constexpr double kGlowRadius = 6;
constexpr QPointF kGlowOffset{0, 1};

}  // namespace

namespace {

QList<ChoiceCapsule::Choice> titlesOnly(const QStringList& labels) {
    QList<ChoiceCapsule::Choice> choices;
    for (const QString& label : labels) choices.append({label, {}});
    return choices;
}

}  // namespace

ChoiceCapsule::ChoiceCapsule(const QStringList& labels, CapsuleButton::Size size, Fit fit, QWidget* parent)
    : ChoiceCapsule(titlesOnly(labels), size, fit, parent) {}

ChoiceCapsule::ChoiceCapsule(const QList<Choice>& choices, CapsuleButton::Size size, Fit fit, QWidget* parent)
    : ChoiceCapsule(choices, size, fit, Look::recessed, parent) {}

ChoiceCapsule::ChoiceCapsule(const QList<Choice>& choices, CapsuleButton::Size size, Fit fit, Look look,
                             QWidget* parent)
    : QWidget(parent), look_(look), slide_(new AnimatedValue(1.0, this)) {
    setObjectName(QStringLiteral("choiceCapsule"));
    const bool onGlass = look == Look::onGlass;
    auto* layout = new QHBoxLayout(this);
    const int inset = onGlass ? 0 : kInset;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(onGlass ? kGlassSpacing : kSpacing);
    const CapsuleButton::Style style = onGlass ? CapsuleButton::Style::glassSegment : CapsuleButton::Style::segment;
    for (qsizetype index = 0; index < choices.size(); ++index) {
        const Choice& choice = choices.at(index);
        auto* chip = new CapsuleButton(choice.title, style, size, this);
        chip->setSymbol(choice.symbol);
        if (fit == Fit::filling) chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(chip, fit == Fit::filling ? 1 : 0);
        chips_.append(chip);
        // Kept in step with chips_ by index, because showTitles empties the text of unlit chips
        // and must find the title again.
        titles_.append(choice.title);
        // clicked_ is set before the signal so that a directly connected slot calling setSelected
        // finds it. The slot may also delete this capsule, so the guard is asked before the member
        // is written again.
        connect(chip, &QAbstractButton::clicked, this, [this, index] {
            const QPointer<ChoiceCapsule> alive(this);
            clicked_ = static_cast<int>(index);
            Q_EMIT chosen(clicked_);
            if (alive) clicked_ = -1;
        });
    }
    setSizePolicy(fit == Fit::filling ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(slide_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    // The accent is read while painting, so a new one needs no more than a repaint.
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

void ChoiceCapsule::setSelected(int index) {
    // Folded to -1 before the comparison: with three chips, 3 and -5 both mean none, and clearing
    // twice returns early.
    if (index < 0 || index >= chips_.size()) index = -1;
    if (index == selected_) return;
    // Must come before selected_ changes, as highlightRect works from the old choice and the old
    // from_. A slide interrupted halfway thus goes on from the blended place.
    from_ = highlightRect();
    selected_ = index;
    for (qsizetype each = 0; each < chips_.size(); ++each) chips_.at(each)->setChecked(each == index);
    showTitles();
    // The test for index >= 0 matters because clicked_ rests at -1, which a cleared choice would
    // otherwise match. An empty from_ means nothing was lit, so there is no place to slide from.
    if (index >= 0 && index == clicked_ && !from_.isEmpty()) {
        slide_->setImmediately(0.0);
        slide_->animateTo(1.0, slideTiming_);
    } else {
        // At 1 the blend gives the new chip's own rectangle, whatever from_ holds.
        slide_->setImmediately(1.0);
    }
    update();
}

void ChoiceCapsule::setTitleOnlyWhenLit(bool only) {
    if (titleOnlyWhenLit_ == only) return;
    titleOnlyWhenLit_ = only;
    showTitles();
}

void ChoiceCapsule::showTitles() {
    for (qsizetype each = 0; each < chips_.size(); ++each)
        chips_.at(each)->setText(!titleOnlyWhenLit_ || each == selected_ ? titles_.at(each) : QString());
}

bool ChoiceCapsule::isSliding() const { return slide_->isAnimating(); }

QRectF ChoiceCapsule::highlightRect() const {
    if (selected_ < 0) return {};
    // Read anew on each call, so the highlight follows its chip when the layout moves it.
    const QRectF to = chips_.at(selected_)->geometry();
    if (from_.isEmpty()) return to;
    // The spring's overshoot is cut off: the highlight never passes its chip.
    const double progress = std::clamp(slide_->value(), 0.0, 1.0);
    // Going from x 2 to x 62 at progress 0.25 gives 2 + 60 * 0.25 = 17.
    const auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    return {mix(from_.x(), to.x()), mix(from_.y(), to.y()), mix(from_.width(), to.width()),
            mix(from_.height(), to.height())};
}

void ChoiceCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    if (look_ == Look::onGlass) {
        // The glass beneath is the track; the lit chip stands raised on it.
        const QRectF lit = highlightRect();
        if (!lit.isEmpty()) painter.fillPath(GlassPainter::capsulePath(lit), Palette::surface().in(this));
        return;
    }
    const QRectF track(rect());
    painter.fillPath(GlassPainter::capsulePath(track), Palette::recess().in(this));
    // The edge drawn inside the shape.
    const double half = kEdgeWidth / 2;
    painter.setPen(QPen(Palette::hairline().in(this), kEdgeWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path moves in by 0.3, half of the 0.6 width, or the outer
    // half of the line would be clipped at the widget's border.
    painter.drawPath(GlassPainter::capsulePath(track.adjusted(half, half, -half, -half)));

    const QRectF lit = highlightRect();
    if (lit.isEmpty()) return;
    const QPainterPath shape = GlassPainter::capsulePath(lit);
    QColor glow = Palette::accent();
    glow.setAlphaF(static_cast<float>(kGlowOpacity));
    // Painted before the fill, so the chip covers the middle of the glow.
    SoftShadow(shape, glow, kGlowRadius, kGlowOffset).paint(painter);
    painter.fillPath(shape, Palette::accent());
}
