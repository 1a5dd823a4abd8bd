/*
 * Draws a capsule with the current mode's symbol and main setting, and opens a popover with the
 * controls for that mode. The controls write straight to the state; the state's change signals
 * call refresh(), which puts the values back into labels, pills and sliders, so a change made
 * elsewhere shows in the same way. rebuildPanel() makes a new panel when the popover opens and
 * when a mode with options is entered, and ends with refresh(). Photo and video have no options:
 * the popover closes and the button hides.
 */
#include "camera_ui/controls/mode_options.h"

#include "camera_ui/bands/simulated_badge.h"
#include "core/orlune_state.h"
#include "ui/animated_value.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/sheets/popover.h"
#include "ui/painting/symbol_icons.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kPaddingX = 11;
constexpr double kPaddingY = 6;
constexpr double kSpacing = 5;
constexpr double kSymbolSize = 11;
constexpr double kChevronSize = 8;
constexpr int kPanelPadding = 16;
constexpr QChar kTimes(0x00D7);

// printf's rounding (halves to even on the binary value), which the readings
// keep: "%.0f" of 0.5 is "0", where QString::number gives "1".
QString wholeNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return QString::fromLatin1(text);
}

// Rounds as wholeNumber does: 0.25, which binary holds exactly, reads "0.2", and 0.75 reads "0.8".
QString oneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return QString::fromLatin1(text);
}

// The label has no parent yet; it gets one when its layout is attached to the panel.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour, bool wraps = false) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(wraps);
    setInk(label, colour);
    return label;
}

// The knob is taller than the groove, so a negative margin lets it stand out on both sides. The
// halves are whole-number divisions: groove 4 and handle 18 give radii 2 and 9 and a margin of -7,
// groove 3 and handle 12 give 1, 6 and -4. The arg calls fill the markers by rising number, so
// their order must match the text.
QString sliderStyle(const QColor& accent, int groove, int handle) {
    return QStringLiteral("QSlider::groove:horizontal { height: %1px; border-radius: %2px; background: rgba(128,128,128,90); }"
                          "QSlider::sub-page:horizontal { height: %1px; border-radius: %2px; background: %3; }"
                          "QSlider::handle:horizontal { width: %4px; height: %4px; margin: -%5px 0; border-radius: %6px;"
                          " background: white; border: 1px solid rgba(0,0,0,60); }")
        .arg(groove)
        .arg(groove / 2)
        .arg(accent.name())
        .arg(handle)
        .arg((handle - groove) / 2)
        .arg(handle / 2);
}

}  // namespace

ModeOptions::ModeOptions(OrluneState& state, WindowSession session, QWidget* parent)
    : QAbstractButton(parent),
      state_(state),
      popover_(new Popover(this, Popover::Side::above, kPopoverWidth, session)),
      chevronTurn_(new AnimatedValue(0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tr("Mode options"));
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    // Covers a popover that closes without setOpen() being called, so the chevron turns back then
    // too.
    connect(popover_, &Popover::closed, this, [this] { chevronTurn_->animateTo(0, Timing::spring(0.3, 0.8)); });
    connect(chevronTurn_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(&state_, &OrluneState::modeChanged, this, &ModeOptions::modeChanged);
    connect(&state_, &OrluneState::timeLapseStrideChanged, this, &ModeOptions::refresh);
    connect(&state_, &OrluneState::sloMoFactorChanged, this, &ModeOptions::refresh);
    connect(&state_, &OrluneState::portraitBlurChanged, this, &ModeOptions::refresh);
    connect(&state_, &OrluneState::focusPullSecondsChanged, this, &ModeOptions::refresh);
    setVisible(isShown(state_.mode()));
    rebuildPanel();
}

// If the popover emitted closed() while the base classes delete the children, the slot connected
// in the constructor would use members that no longer exist, so its connections to this object are
// cut first.
ModeOptions::~ModeOptions() { disconnect(popover_, nullptr, this, nullptr); }

bool ModeOptions::isShown(CaptureMode mode) { return mode != CaptureMode::photo && mode != CaptureMode::video; }

// The stride must not be 0. The division is done in double, so the fraction reaches the rounding:
// a stride of 8 gives 7.5 and reads "8 seconds", 24 gives 2.5 and reads "2 seconds".
QString ModeOptions::secondsFor(qint64 stride) {
    // Every value takes the plural, as the caption reads.
    return wholeNumber(60.0 / static_cast<double>(stride)) + QStringLiteral(" seconds");
}

// The blur is a bare number here, whereas blurReading() may say Off. Photo and video give an empty
// text.
QString ModeOptions::summary(const OrluneState& state) {
    switch (state.mode()) {
    case CaptureMode::timeLapse: return QString::number(state.timeLapseStride()) + kTimes;
    case CaptureMode::sloMo: return QString::number(state.sloMoFactor()) + kTimes;
    case CaptureMode::portrait:
    case CaptureMode::cinematic: return wholeNumber(state.portraitBlur());
    case CaptureMode::photo:
    case CaptureMode::video: break;
    }
    return {};
}

QString ModeOptions::blurReading(float blur) { return blurIsOff(blur) ? tr("Off") : wholeNumber(blur); }

QString ModeOptions::focusPullReading(float seconds) { return oneDecimal(seconds) + QStringLiteral(" s"); }

QSlider* ModeOptions::blurSlider() const { return blurSlider_; }
QSlider* ModeOptions::focusPullSlider() const { return focusPullSlider_; }
QLabel* ModeOptions::blurValueLabel() const { return blurValue_; }

bool ModeOptions::isOpen() const { return popover_->isOpen(); }

// Does nothing when the popover already stands as asked, and refuses to open in a mode without
// options. Closing passes in any mode, which modeChanged() needs: it closes when the state has
// already moved on to photo or video.
void ModeOptions::setOpen(bool open) {
    if (open == isOpen()) return;
    if (open && !isShown(state_.mode())) return;
    if (open) {
        // Built before opening, so that the panel takes the colours of the present palette as well
        // as the present values.
        rebuildPanel();
        popover_->open();
    } else {
        popover_->close();
    }
    chevronTurn_->animateTo(open ? 1 : 0, Timing::spring(0.3, 0.8));
}

QString ModeOptions::symbol() const {
    switch (state_.mode()) {
    case CaptureMode::timeLapse: return QStringLiteral("timelapse");
    case CaptureMode::sloMo: return QStringLiteral("slowmo");
    default: return QStringLiteral("f.cursive");
    }
}

QFont ModeOptions::summaryFont() const { return pixelFont(font(), 11, QFont::DemiBold); }

// Adds up the same parts and gaps that paintEvent() lays out, so the two must change together. The
// sum is rounded up, as losing a fraction could crowd the text.
QSize ModeOptions::sizeHint() const {
    const QFontMetricsF metrics(summaryFont());
    const double width = 2 * kPaddingX + SymbolIcons::glyphBox(kSymbolSize) + kSpacing +
                         metrics.horizontalAdvance(summary(state_)) + kSpacing + SymbolIcons::glyphBox(kChevronSize);
    const double height = 2 * kPaddingY + std::max<double>(metrics.height(), SymbolIcons::glyphBox(kSymbolSize));
    return QSizeF(std::ceil(width), std::ceil(height)).toSize();
}

void ModeOptions::modeChanged(CaptureMode mode) {
    const bool shown = isShown(mode);
    // Closed before the button is hidden, so the popover does not stay behind without it.
    if (!shown) setOpen(false);
    setVisible(shown);
    if (shown) {
        rebuildPanel();
        if (isOpen()) popover_->open();  // the new panel has its own height
    }
    updateGeometry();
    update();
}

// Labels that show a value are created empty and sliders stand at their minimum until the
// refresh() at the end fills them in; without it the panel would open blank.
void ModeOptions::rebuildPanel() {
    const CaptureMode mode = state_.mode();
    const QColor chrome = Palette::chrome().in(this);
    const QColor dim = Palette::dim().in(this);
    const QColor accent = Palette::accent();
    const QColor accentInk = Palette::accentInk(this);
    // This forgets the old pills without deleting them; refresh() should then deal with the new
    // ones alone.
    pills_.clear();

    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    column->setSpacing(14);

    const QFont titleFont = captionFont(this, 9, QFont::ExtraBold, 1);
    column->addWidget(textLabel(label(mode).toUpper(), titleFont, dim));

    const QFont rowFont = pixelFont(font(), 11, QFont::Normal);
    const auto pillRow = [&](const QString& heading, auto values, auto write) {
        auto* group = new QVBoxLayout;
        group->setSpacing(8);
        group->addWidget(textLabel(heading, rowFont, chrome));
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        for (const qint64 value : values) {
            auto* pill = new CapsuleButton(QString::number(value) + kTimes, CapsuleButton::Style::choice,
                                           CapsuleButton::Size::pill);
            pill->setFocusPolicy(Qt::NoFocus);
            // The number rides along as a property, so refresh() can compare it without parsing
            // the label, where it carries a times sign.
            pill->setProperty("choice", value);
            // Both write and value are copied into the slot, which outlives this call.
            connect(pill, &QAbstractButton::clicked, this, [write, value] { write(value); });
            row->addWidget(pill);
            pills_.append(pill);
        }
        row->addStretch(1);
        group->addLayout(row);
        return group;
    };

    if (mode == CaptureMode::timeLapse) {
        auto* group = pillRow(tr("Speed"), kStrides, [this](qint64 stride) { state_.setTimeLapseStride(stride); });
        // Left empty: the sentence depends on the stride, and refresh() writes it.
        caption_ = textLabel(QString(), sizedFont(this, 9.5), dim, true);
        group->addWidget(caption_);
        column->addLayout(group);
    } else if (mode == CaptureMode::sloMo) {
        auto* group = pillRow(tr("Factor"), kFactors, [this](qint64 factor) { state_.setSloMoFactor(factor); });
        group->addWidget(textLabel(QStringLiteral("This camera captures at 30 fps, so the frames between are invented. "
                                                  "Higher factors invent more, and motion softens."),
                                   sizedFont(this, 9.5), dim, true));
        column->addLayout(group);
    } else if (mode == CaptureMode::portrait || mode == CaptureMode::cinematic) {
        const QFont valueFont = pixelFont(font(), 11, QFont::DemiBold);
        const auto sliderGroup = [&](const QString& heading, QLabel* value, QSlider* slider) {
            auto* group = new QVBoxLayout;
            group->setSpacing(5);
            auto* header = new QHBoxLayout;
            header->addWidget(textLabel(heading, rowFont, chrome));
            header->addStretch(1);
            header->addWidget(value);
            group->addLayout(header);
            group->addWidget(slider);
            return group;
        };

        blurValue_ = textLabel(QString(), valueFont, accentInk);
        blurSlider_ = new QSlider(Qt::Horizontal);
        blurSlider_->setObjectName(QStringLiteral("blurSlider"));
        // QSlider holds integers, so it counts whole steps, and position times step gives the
        // setting. The quotient is rounded, not cut: in doubles 0.3 / 0.1, for example, comes out
        // a little under 3, and a plain cast would lose the last position.
        blurSlider_->setRange(0, static_cast<int>(std::lround(kMaxBlur / kBlurStep)));
        blurSlider_->setStyleSheet(sliderStyle(accent, 4, 18));
        blurSlider_->setFixedHeight(22);
        connect(blurSlider_, &QSlider::valueChanged, this,
                [this](int position) { state_.setPortraitBlur(static_cast<float>(position * kBlurStep)); });
        column->addLayout(sliderGroup(tr("Blur strength"), blurValue_, blurSlider_));

        if (mode == CaptureMode::cinematic) {
            focusPullValue_ = textLabel(QString(), valueFont, accentInk);
            focusPullSlider_ = new QSlider(Qt::Horizontal);
            focusPullSlider_->setObjectName(QStringLiteral("focusPullSlider"));
            focusPullSlider_->setRange(static_cast<int>(std::lround(kMinFocusPull / kFocusPullStep)),
                                       static_cast<int>(std::lround(kMaxFocusPull / kFocusPullStep)));
            // The mini control: a thinner groove and a smaller knob.
            focusPullSlider_->setStyleSheet(sliderStyle(accent, 3, 12));
            focusPullSlider_->setFixedHeight(15);
            // Connected after the range is set: a slider starts at 0, and a range whose minimum
            // lies above that moves it there and emits valueChanged, which would overwrite the
            // stored seconds.
            connect(focusPullSlider_, &QSlider::valueChanged, this, [this](int position) {
                state_.setFocusPullSeconds(static_cast<float>(position * kFocusPullStep));
            });
            column->addLayout(sliderGroup(tr("Focus pull speed"), focusPullValue_, focusPullSlider_));
        }

        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette line = divider->palette();
        line.setColor(QPalette::Window, Palette::hairline().in(this));
        divider->setPalette(line);
        column->addWidget(divider);

        auto* note = new QHBoxLayout;
        note->setSpacing(6);
        note->setAlignment(Qt::AlignTop);
        auto* wand = new QLabel;
        const int box = SymbolIcons::glyphBox(9);
        wand->setPixmap(SymbolIcons::tinted(QStringLiteral("wand.and.stars"), QSize(box, box), Palette::simulated(),
                                            devicePixelRatioF()));
        wand->setAlignment(Qt::AlignTop);
        note->addWidget(wand, 0, Qt::AlignTop);
        auto* reason = textLabel(SimulatedBadge::reason(mode), pixelFont(font(), 10, QFont::Normal), dim, true);
        reason->setObjectName(QStringLiteral("reason"));
        note->addWidget(reason, 1);
        column->addLayout(note);
    }
    popover_->setContent(panel);
    refresh();
}

// Copies the state into whatever controls the present panel has; they are tested first, since a
// mode makes only its own.
void ModeOptions::refresh() {
    for (const QPointer<QAbstractButton>& pill : pills_) {
        if (!pill) continue;
        const qint64 choice = pill->property("choice").toLongLong();
        const qint64 current = state_.mode() == CaptureMode::timeLapse ? state_.timeLapseStride() : state_.sloMoFactor();
        pill->setChecked(choice == current);
    }
    if (caption_)
        caption_->setText(QStringLiteral("A minute of real time becomes about ") + secondsFor(state_.timeLapseStride()) +
                          QStringLiteral("."));
    const float blur = state_.portraitBlur();
    if (blurValue_) {
        blurValue_->setText(blurReading(blur));
        setInk(blurValue_, blurIsOff(blur) ? Palette::dim().in(this) : Palette::accentInk(this));
    }
    // While the user holds the handle it is left alone, so an update does not pull it from under
    // the pointer.
    if (blurSlider_ && !blurSlider_->isSliderDown()) {
        // Without the block setValue() would emit valueChanged and write the rounded position
        // back. With a step of 0.5, a blur of 3.2 stands at position 6, and the state would become
        // 3.0.
        const QSignalBlocker quiet(blurSlider_);
        blurSlider_->setValue(static_cast<int>(std::lround(blur / kBlurStep)));
    }
    if (focusPullValue_) focusPullValue_->setText(focusPullReading(state_.focusPullSeconds()));
    if (focusPullSlider_ && !focusPullSlider_->isSliderDown()) {
        const QSignalBlocker quiet(focusPullSlider_);
        focusPullSlider_->setValue(static_cast<int>(std::lround(state_.focusPullSeconds() / kFocusPullStep)));
    }
    // The summary may have become wider or narrower, so the layout is asked to measure again.
    updateGeometry();
    update();
}

void ModeOptions::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    GlassPainter::paintCapsule(painter, QRectF(rect()), Palette::colorSchemeOf(this));

    const QColor accent = Palette::accentInk(this);
    const QFont font = summaryFont();
    const QFontMetricsF metrics(font);
    const QString text = summary(state_);
    const int symbolBox = SymbolIcons::glyphBox(kSymbolSize);
    const int chevronBox = SymbolIcons::glyphBox(kChevronSize);
    const double textWidth = metrics.horizontalAdvance(text);
    // Centres symbol, text and chevron as one group, in case the layout gives more width than the
    // hint; x then moves on from part to part.
    double x = (width() - (symbolBox + kSpacing + textWidth + kSpacing + chevronBox)) / 2;
    const double middle = height() / 2.0;

    painter.drawPixmap(QPointF(x, middle - symbolBox / 2.0),
                       SymbolIcons::tinted(symbol(), QSize(symbolBox, symbolBox), accent, devicePixelRatioF()));
    x += symbolBox + kSpacing;
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    x += textWidth + kSpacing;

    painter.save();
    painter.translate(x + chevronBox / 2.0, middle);
    // Turned about its own centre: 0 points down, 0.5 is a quarter turn and 1 points up.
    painter.rotate(180.0 * chevronTurn_->value());
    painter.drawPixmap(QPointF(-chevronBox / 2.0, -chevronBox / 2.0),
                       SymbolIcons::tinted(QStringLiteral("chevron.down"), QSize(chevronBox, chevronBox), accent,
                                           devicePixelRatioF()));
    painter.restore();
}
