/*
 * Paints a small capsule label in the modes whose look is computed, and explains the reason in a
 * popover. isShown() decides from the current mode whether the badge takes up room, paints and
 * reacts to the pointer, while reason() supplies the popover's text. Entering the badge opens the
 * popover; leaving it, or changing to a mode without a badge, closes it. A mode change also
 * refreshes the text, the fade and the space the badge asks for.
 */
#include "camera_ui/bands/simulated_badge.h"

#include "core/orlune_state.h"
#include "ui/animated_value.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/scene_backing.h"
#include "ui/sheets/popover.h"
#include "ui/painting/symbol_icons.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPaddingX = 9;
constexpr double kPaddingY = 5;
constexpr double kSpacing = 5;
constexpr double kTextSize = 9;
constexpr double kKerning = 0.8;
constexpr int kReasonPadding = 12;

QString badgeText() { return SimulatedBadge::tr("SIMULATED"); }

}  // namespace

SimulatedBadge::SimulatedBadge(OrluneState& state, WindowSession session, QWidget* parent)
    : QWidget(parent),
      state_(state),
      popover_(new Popover(this, Popover::Side::below, kReasonWidth, session, Popover::Dismissal::byOwner)),
      reasonLabel_(new QLabel),
      presence_(new AnimatedValue(isShown(state.mode()) ? 1 : 0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    reasonLabel_->setWordWrap(true);
    reasonLabel_->setContentsMargins(kReasonPadding, kReasonPadding, kReasonPadding, kReasonPadding);
    QFont font = reasonLabel_->font();
    font.setPixelSize(11);
    reasonLabel_->setFont(font);
    reasonLabel_->setText(reason(state.mode()));
    popover_->setContent(reasonLabel_);
    connect(&state_, &OrluneState::modeChanged, this, &SimulatedBadge::modeChanged);
    connect(presence_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

// Keep this in step with reason(): a mode listed here without a text there would open an empty
// popover.
bool SimulatedBadge::isShown(CaptureMode mode) {
    return mode == CaptureMode::sloMo || mode == CaptureMode::portrait || mode == CaptureMode::cinematic;
}

QString SimulatedBadge::reason(CaptureMode mode) {
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a mode is added.
    switch (mode) {
    case CaptureMode::sloMo:
        return QStringLiteral("This camera captures at 30 fps, so slow motion is built by synthesising in-between "
                              "frames rather than recording fast.");
    case CaptureMode::portrait:
        return QStringLiteral("Linux provides no depth-capture API, so this blur is computed from a detected subject "
                              "outline rather than measured distance.");
    case CaptureMode::cinematic:
        return QStringLiteral("Focus transitions are computed from detected faces. Linux provides no depth-capture "
                              "API, so this is not true rack focus.");
    case CaptureMode::timeLapse:
    case CaptureMode::photo:
    case CaptureMode::video:
        break;
    }
    return {};
}

bool SimulatedBadge::showsReason() const { return popover_->isOpen(); }

QString SimulatedBadge::reasonText() const { return reasonLabel_->text(); }

// Measuring and painting both use this font. The spacing of 0.8 follows each letter and counts in
// the measured width, 7.2 pixels for the nine letters of the English text.
QFont SimulatedBadge::labelFont() const {
    QFont font = QWidget::font();
    font.setPixelSize(static_cast<int>(kTextSize));
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kKerning);
    return font;
}

QSize SimulatedBadge::sizeHint() const {
    // An empty size lets a layout close the gap in modes without a badge.
    if (!isShown(state_.mode())) return {0, 0};
    const QFontMetricsF metrics(labelFont());
    // Paddings and gap make 9 * 2 + 5 = 23 pixels, to which the symbol and the text are added. The
    // sum is rounded up below so that the text is not cut short.
    const double width = kPaddingX * 2 + SymbolIcons::glyphBox(kTextSize) + kSpacing + metrics.horizontalAdvance(badgeText());
    const double height = kPaddingY * 2 + std::max<double>(metrics.height(), SymbolIcons::glyphBox(kTextSize));
    return QSizeF(std::ceil(width), std::ceil(height)).toSize();
}

void SimulatedBadge::modeChanged(CaptureMode mode) {
    const bool shown = isShown(mode);
    if (!shown) {
        setShowReason(false);
        // No fade-out is run, since paintEvent() draws nothing in such a mode; starting again from
        // 0 lets the next badge fade in fully.
        presence_->setImmediately(0);
    } else {
        reasonLabel_->setText(reason(mode));
        // Going from one badge mode to another leaves the target at 1, so the badge stays as it is
        // and only its text changes.
        if (presence_->target() < 1) presence_->animateTo(1, Timing::spring(0.3, 0.8));
        if (popover_->isOpen()) popover_->open();  // the new text may need another height
    }
    // The layout must ask for the size again, because sizeHint() depends on the mode.
    updateGeometry();
    update();
}

void SimulatedBadge::setShowReason(bool show) {
    // The popover's own state is the only record of whether the reason shows, so repeated calls do
    // nothing.
    if (show == popover_->isOpen()) return;
    if (show) {
        // The colour is looked up at each opening, so it follows a colour scheme that changed
        // since the last one.
        setInk(reasonLabel_, Palette::dim().in(this));
        popover_->open();
    } else {
        popover_->close();
    }
}

void SimulatedBadge::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (isShown(state_.mode())) setShowReason(true);
}

void SimulatedBadge::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setShowReason(false);
}

void SimulatedBadge::paintEvent(QPaintEvent*) {
    if (!isShown(state_.mode()) || width() == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A spring can swing past its target, so the value is kept within the range an opacity allows.
    painter.setOpacity(std::clamp(presence_->value(), 0.0, 1.0));
    // Over the picture: a backing the scene hardly shows through, and the
    // orange in the shade that reads on it.
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    SceneBacking::paintCapsule(painter, QRectF(rect()), scheme);

    const QColor colour = SceneBacking::ink(Palette::simulated(), scheme);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const int box = SymbolIcons::glyphBox(kTextSize);
    const double textWidth = metrics.horizontalAdvance(badgeText());
    // Centres symbol and text as one group. At the hinted width x is about 9, the side padding; 20
    // extra pixels would make it about 19.
    double x = (width() - (box + kSpacing + textWidth)) / 2;
    const QPixmap wand = SymbolIcons::tinted(QStringLiteral("wand.and.stars"), QSize(box, box), colour, devicePixelRatioF());
    painter.drawPixmap(QPointF(x, (height() - box) / 2.0), wand);
    x += box + kSpacing;
    painter.setFont(font);
    painter.setPen(colour);
    // The two spare pixels keep a rounding difference from clipping the last letter.
    painter.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, badgeText());
}
