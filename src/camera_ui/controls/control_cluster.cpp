/*
 * Builds a panel of quick-control buttons under a hardware readout and keeps both in step with one
 * shared OrluneState. A click runs through step() to the state, and the state's change signals
 * lead back to a repaint, so a button keeps no copy of the setting it shows. What it does keep is
 * its unavailable reason, which overrides its value, colours, hover and click. setAvailable()
 * hands the panel its room, from which syncScrollHeight() derives the scroll view's height. The
 * cluster's constructor has to fill buttons_ before its first setCapabilities(), which looks a
 * button up there.
 */
#include "camera_ui/controls/control_cluster.h"

#include "camera_ui/controls/hardware_readout.h"
#include "core/orlune_state.h"
#include "ui/controls/accent_tick.h"
#include "ui/animated_value.h"
#include "ui/painting/glass_group.h"
#include "ui/painting/glass_surface.h"
#include "ui/painting/palette.h"
#include "ui/painting/scene_backing.h"
#include "ui/painting/symbol_icons.h"
#include "ui/tilt.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kDisc = 54;
constexpr double kGlyphSize = 22;
constexpr int kDiscToLabels = 9;
constexpr int kTitleToValue = 1;
constexpr double kLitDiscOpacity = 0.22;
constexpr double kPlainDiscOpacity = 0.13;
constexpr int kRowSpacing = 16;
constexpr int kGroupSpacing = 14;
constexpr int kPadding = 10;
// Both heights follow from maxScrollHeight(), which counts 68 pixels above the rows and 93 for
// each row: 68 + 2 * 93 = 254 and 68 + 3 * 93 = 347. Change these numbers together.
constexpr int kShortScroll = 254;  // the readout and two rows of buttons
constexpr int kTallScroll = 347;   // the readout and three rows

// "NIGHT MODE" → "Night Mode".
QString capitalisedWords(const QString& text) {
    QStringList words = text.toLower().split(QLatin1Char(' '));
    for (QString& word : words) {
        // Doubled spaces split into empty words, which have no first letter to index; the join
        // puts the same spaces back.
        if (!word.isEmpty()) word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

}  // namespace

// ---- ControlButton ----

ControlButton::ControlButton(OrluneControl control, OrluneState& state, QWidget* parent)
    : QAbstractButton(parent), control_(control), state_(state), hover_(new AnimatedValue(0, this)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(capitalisedWords(title(control_)));
    // Sets the first tooltip and cursor. It also reads hover_ through setHovering(), so hover_
    // must exist by now.
    setUnavailable(std::nullopt);
    connect(this, &QAbstractButton::clicked, this, &ControlButton::step);
    connect(hover_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    // The accent is read afresh in each paint, so a new one needs a repaint but no new layout.
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, [this] { update(); });

    // Any of the settings behind the controls redraws the button; each
    // control shows only its own.
    const auto redraw = [this] { settingChanged(); };
    // A setting missing from this list would leave its button showing the old value until
    // something else repainted it.
    connect(&state_, &OrluneState::depthEnabledChanged, this, redraw);
    connect(&state_, &OrluneState::timerSecondsChanged, this, redraw);
    connect(&state_, &OrluneState::exposureBiasChanged, this, redraw);
    connect(&state_, &OrluneState::styleIDChanged, this, redraw);
    connect(&state_, &OrluneState::aspectChanged, this, redraw);
    connect(&state_, &OrluneState::nightStrengthChanged, this, redraw);
    connect(&state_, &OrluneState::gridEnabledChanged, this, redraw);
    connect(&state_, &OrluneState::levelEnabledChanged, this, redraw);
    connect(&state_, &OrluneState::formatChanged, this, redraw);
    connect(&state_, &OrluneState::burstEnabledChanged, this, redraw);
}

void ControlButton::setUnavailable(const std::optional<QString>& reason) {
    unavailable_ = reason;
    setToolTip(unavailable_ ? *unavailable_ : capitalisedWords(title(control_)));
    setCursor(unavailable_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The reason may change while the pointer rests on the button: the disc then sinks back, or
    // rises, without waiting for the next enter or leave.
    setHovering(hovering_);
    update();
}

QTransform ControlButton::discTransform() const {
    const double amount = hover_->value();
    if (amount == 0) return {};
    const double scale = 1 + (kHoverScale - 1) * amount;
    // Qt applies the left factor first, so the disc grows and then tilts. Half way through, an
    // amount of 0.5 gives a scale of 1.03 and a tilt of 4 degrees.
    return QTransform::fromScale(scale, scale) *
           Tilt::rotation(kHoverTiltDegrees * amount, Tilt::Axis::horizontal, QSizeF(kDisc, kDisc),
                          kHoverPerspective);
}

std::optional<QString> ControlButton::valueText() const {
    if (unavailable_) return std::nullopt;
    return state_.controlValue(control_);
}

QColor ControlButton::symbolColor() const {
    if (unavailable_) return Palette::dim().in(this);
    return state_.isControlActive(control_) ? Palette::accent() : Palette::chrome().in(this);
}

ControlButton::LineFit ControlButton::fitLine(const QString& text, const QFont& font, double width,
                                              double smallestScale) {
    // Take a width of 54 and a smallest scale of 0.8. A natural width of 60 would shrink to 48 at
    // the limit, so it fits and gets the scale 54 / 60 = 0.9. A natural width of 80 would still
    // need 64, so it is elided to 54 / 0.8 = 67.5, which drawn at 0.8 fills the 54 again.
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width) return {text, 1};
    if (natural * smallestScale <= width) return {text, width / natural};
    // Still too long at the smallest size: cut it at that size.
    return {QFontMetricsF(font).elidedText(text, Qt::ElideRight, width / smallestScale), smallestScale};
}

ControlButton::LineFit ControlButton::titleFit() const {
    return fitLine(title(control_), titleFont(), width(), kTitleSmallestScale);
}

std::optional<ControlButton::LineFit> ControlButton::valueFit() const {
    const std::optional<QString> value = valueText();
    if (!value) return std::nullopt;
    return fitLine(*value, valueFont(), width(), kValueSmallestScale);
}

void ControlButton::settingChanged() {
    // A longer value may want a wider button.
    updateGeometry();
    update();
}

QFont ControlButton::titleFont() const {
    QFont font = this->font();
    font.setPixelSize(9);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QFont ControlButton::valueFont() const {
    QFont font = this->font();
    font.setPixelSize(9);
    font.setWeight(QFont::Bold);
    return font;
}

QSize ControlButton::sizeHint() const {
    // As wide as the disc or the lines at their natural size, rounded up so
    // that neither is cut by a fraction of a pixel; the value line's room is
    // kept on every button, so the rows line up.
    const QFontMetricsF titles(titleFont());
    const QFontMetricsF values(valueFont());
    double width = std::max(kDisc, titles.horizontalAdvance(title(control_)));
    // Only the value on show counts: an unavailable button has none and may be narrower, yet its
    // height stays the same.
    if (const std::optional<QString> value = valueText()) width = std::max(width, values.horizontalAdvance(*value));
    const double height = kDisc + kDiscToLabels + titles.height() + kTitleToValue + values.height();
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// A layout may squeeze the width down to the disc, since fitLine() then shrinks or cuts the text,
// but the height has no such give.
QSize ControlButton::minimumSizeHint() const { return {static_cast<int>(kDisc), sizeHint().height()}; }

void ControlButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity());
    const bool lit = !unavailable_ && state_.isControlActive(control_);

    // The disc, turned about its own centre.
    const QPointF centre(width() / 2.0, kDisc / 2);
    painter.save();
    // The disc is drawn about the origin, so the hover transform comes first and the move to its
    // place last; the other way round it would swing about the widget's corner. Passing true keeps
    // the transform the painter already has.
    painter.setTransform(discTransform() * QTransform::fromTranslate(centre.x(), centre.y()), true);
    QColor fill = lit ? Palette::accent() : QColor(Qt::white);
    fill.setAlphaF(static_cast<float>(lit ? kLitDiscOpacity : kPlainDiscOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QPointF(0, 0), kDisc / 2, kDisc / 2);
    const int box = SymbolIcons::glyphBox(kGlyphSize);
    painter.drawPixmap(QPointF(-box / 2.0, -box / 2.0),
                       SymbolIcons::tinted(::symbol(control_), QSize(box, box), symbolColor(), devicePixelRatioF()));
    painter.restore();

    // The title and the value under it, each on one line.
    const QFont titles = titleFont();
    const QFontMetricsF titleMetrics(titles);
    // The panel's backing holds the lines readable over any picture.
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    QColor titleColor = SceneBacking::ink(Palette::dim().in(this), scheme);
    // This comes on top of the painter's opacity of 0.42, so an unavailable title is drawn at 0.21
    // of its ink's alpha.
    if (unavailable_) titleColor.setAlphaF(titleColor.alphaF() * 0.5F);
    const QRectF titleRect(0, kDisc + kDiscToLabels, width(), titleMetrics.height());
    // A line shrunk to fit is drawn scaled about the middle of its row.
    const auto drawLine = [&painter](const QRectF& row, const LineFit& fit) {
        painter.save();
        painter.translate(row.center());
        painter.scale(fit.scale, fit.scale);
        // The row is widened by the inverse of the scale, so that it covers the real row once
        // scaled: 54 wide at 0.9 becomes 60. Without this the shrunk text would be laid out in too
        // narrow a box.
        const QRectF unscaled(-row.width() / (2 * fit.scale), -row.height() / 2, row.width() / fit.scale, row.height());
        painter.drawText(unscaled, Qt::AlignHCenter | Qt::AlignVCenter, fit.text);
        painter.restore();
    };
    painter.setFont(titles);
    painter.setPen(titleColor);
    drawLine(titleRect, titleFit());

    if (const std::optional<LineFit> value = valueFit()) {
        const QFont values = valueFont();
        const QFontMetricsF valueMetrics(values);
        painter.setFont(values);
        painter.setPen(SceneBacking::ink(lit ? Palette::accent() : Palette::chrome().in(this), scheme));
        drawLine(QRectF(0, titleRect.bottom() + kTitleToValue, width(), valueMetrics.height()), *value);
    }
}

void ControlButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void ControlButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void ControlButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // Each showing of the panel starts flat.
    hovering_ = false;
    // Sets the value outright, as setHovering(false) would start a spring and the next showing
    // could open with the disc still moving.
    hover_->setImmediately(0);
}

void ControlButton::setHovering(bool hovering) {
    hovering_ = hovering;
    const double target = hovering_ && !unavailable_ ? 1.0 : 0.0;
    // Asking again for the target already under way would restart the spring, so repeated calls
    // with the same outcome do nothing.
    if (hover_->target() != target) hover_->animateTo(target, Timing::spring(0.25, 0.7));
}

void ControlButton::step() {
    // The widget itself stays enabled while unavailable, so clicks still arrive and are dropped
    // here.
    if (unavailable_) return;
    state_.toggle(control_);
}

// ---- ControlCluster ----

ControlCluster::ControlCluster(OrluneState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      panel_(GlassSurface::backedPanel(kRadius, this)),
      scroll_(new QScrollArea(panel_)),
      content_(new QWidget),
      readout_(new HardwareReadout) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);

    auto* panelColumn = new QVBoxLayout(panel_);
    // syncScrollHeight() takes this bottom margin off the panel's room, so the two must use the
    // same padding.
    panelColumn->setContentsMargins(0, 0, 0, kPadding);
    panelColumn->addWidget(scroll_);

    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    auto* readoutRow = new QHBoxLayout;
    readoutRow->setContentsMargins(2, 0, 2, 0);
    // The readout was made without a parent; it gets one when this row joins the column installed
    // on the inner widget.
    readoutRow->addWidget(readout_);
    innerColumn->addLayout(readoutRow);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(kRowSpacing);
    for (int column = 0; column < kColumns; ++column) {
        grid->setColumnStretch(column, 1);
        grid->setColumnMinimumWidth(column, 10);
    }
    int index = 0;
    for (const OrluneControl control : kAllOrluneControls) {
        auto* button = new ControlButton(control, state_, inner);
        buttons_.push_back(button);
        // Fills the grid row by row in the order of kAllOrluneControls: with four columns, index 5
        // lands in row 1, column 1, both counted from 0.
        grid->addWidget(button, index / kColumns, index % kColumns, Qt::AlignHCenter | Qt::AlignTop);
        ++index;
    }
    innerColumn->addLayout(grid);

    auto* contentColumn = new QVBoxLayout(content_);
    contentColumn->setContentsMargins(0, 0, 0, kPadding);
    contentColumn->addWidget(new GlassGroup(kGroupSpacing, inner));

    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content follows the viewport's width, which lets the equally stretched columns spread
    // out and suits the missing horizontal bar.
    scroll_->setWidgetResizable(true);
    // The scroll area, its viewport and the content all stay unfilled, since a fill on one of them
    // would hide the panel's backing.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    // The scroll area takes ownership of the content here.
    scroll_->setWidget(content_);

    connect(&state_, &OrluneState::clusterExpandedChanged, this, &ControlCluster::syncExpanded);
    // Starts from default capabilities until the owner passes a camera's own. The height is
    // measured after this, when the content is complete.
    setCapabilities({});
    syncScrollHeight();
    syncExpanded();
}

int ControlCluster::maxScrollHeight(double available) {
    // An available height of 800 gives (336 - 68) / 93 = 2.88, so two rows; 900 gives (378 - 68) /
    // 93 = 3.33, so three. The initial 0 gives a negative count and falls to the short height.
    const double rows = std::floor((available * 0.42 - 68) / 93);
    return rows >= 3 ? kTallScroll : kShortScroll;
}

void ControlCluster::setCapabilities(const CaptureCapabilities& capabilities) {
    readout_->setCapabilities(capabilities);
    const std::optional<QString> noFlash =
        capabilities.hasFlash ? std::nullopt : std::optional<QString>(tr("This camera has no flash."));
    // An empty reason makes the button usable again after a camera without flash. The result of
    // button() is used unchecked, so flash has to stay in kAllOrluneControls.
    button(OrluneControl::flash)->setUnavailable(noFlash);
}

void ControlCluster::setAvailable(double available, int tallest) {
    if (available_ == available && tallest_ == tallest) return;
    available_ = available;
    tallest_ = tallest;
    syncScrollHeight();
}

ControlButton* ControlCluster::button(OrluneControl control) const {
    for (ControlButton* candidate : buttons_) {
        if (candidate->control() == control) return candidate;
    }
    return nullptr;
}

// An explicit show or hide, which isPresent() reads back through isHidden() even while a parent is
// not on screen.
void ControlCluster::syncExpanded() { setVisible(state_.clusterExpanded()); }

void ControlCluster::syncScrollHeight() {
    // No minimum: a short panel is as tall as its content, and where the
    // room is short the scroll view gives way before the panel outgrows it.
    const int contentHeight = content_->sizeHint().height();
    // A limit of 200 leaves 190 for the scroll view beside the bottom padding of 10; a limit below
    // the padding counts as no room, not as a negative height.
    const int room = std::max(0, tallest_ - kPadding);
    scroll_->setFixedHeight(std::min({contentHeight, maxScrollHeight(available_), room}));
}
