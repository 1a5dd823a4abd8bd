#include "menubar/shortcut_field.h"

#include "core/app_preferences.h"
#include "platform/keys/key_positions.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr int kSpacing = 6;
constexpr int kMinimumCapsuleWidth = 62;
constexpr int kInsetX = 9;
constexpr int kInsetY = 5;
constexpr int kResetSide = 20;

// Escape and the key where the other desktop's Delete sits (Backspace),
// tested before any modifier so neither can be part of a combination.
constexpr uint32_t kEscapeKey = 53;
constexpr uint32_t kBackspaceKey = 51;

QString recordingText() { return QStringLiteral("Press keys\u2026"); }

// The stored modifier bits of a key event's modifiers.
uint32_t storedModifiers(Qt::KeyboardModifiers modifiers) {
    uint32_t mask = 0;
    if (modifiers & Qt::ControlModifier) mask |= Hotkeys::kCommand;
    if (modifiers & Qt::AltModifier) mask |= Hotkeys::kOption;
    if (modifiers & Qt::MetaModifier) mask |= Hotkeys::kControl;
    if (modifiers & Qt::ShiftModifier) mask |= Hotkeys::kShift;
    return mask;
}

// The stored key code of a key event: by the key's position when the event
// carries the X server's scan code, else by the toolkit key.
std::optional<uint32_t> storedKeyCode(const QKeyEvent& key) {
    if (key.nativeScanCode() != 0) {
        if (const auto code = KeyPositions::keyCodeFromX11(key.nativeScanCode())) return code;
    }
    return KeyPositions::keyCodeFromQtKey(static_cast<Qt::Key>(key.key()));
}
}  // namespace

ShortcutField::ShortcutField(Hotkeys& hotkeys, Hotkeys::Action action, QWidget* parent)
    : QWidget(parent),
      hotkeys_(hotkeys),
      action_(action),
      reset_(new CapsuleButton(QString(), CapsuleButton::Style::recessedDim, CapsuleButton::Size::disc, this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    reset_->setObjectName(QStringLiteral("shortcutReset"));
    reset_->setFixedSize(kResetSide, kResetSide);
    reset_->setSymbol(QStringLiteral("arrow.uturn.backward"), 9);
    reset_->setFocusPolicy(Qt::NoFocus);
    reset_->setCursor(Qt::ArrowCursor);
    reset_->setToolTip(QStringLiteral("Back to ") +
                       Hotkeys::describe(Hotkeys::defaultKeyCode(action_), Hotkeys::kDefaultModifiers));
    connect(reset_, &QAbstractButton::clicked, this, [this] { restoreDefault(); });
    connect(&hotkeys_, &Hotkeys::desktopTriggersChanged, this, [this] { refresh(); });
    refresh();
}

ShortcutField::~ShortcutField() {
    if (filtering_) qApp->removeEventFilter(this);
    if (recording_) hotkeys_.resume();
}

QString ShortcutField::text() const { return recording_ ? recordingText() : display_; }

void ShortcutField::start() {
    if (recording_) return;
    recording_ = true;
    hotkeys_.suspend();
    qApp->installEventFilter(this);
    filtering_ = true;
    refresh();
}

void ShortcutField::stop() {
    if (filtering_) qApp->removeEventFilter(this);
    filtering_ = false;
    if (recording_) hotkeys_.resume();
    recording_ = false;
    refresh();
}

void ShortcutField::refresh() {
    // What the desktop bound, where it binds the shortcuts itself: it may
    // have given the action other keys than the stored ones.
    display_ = hotkeys_.desktopTrigger(action_).value_or(hotkeys_.describe(action_));
    reset_->setVisible(!recording_ && Hotkeys::hasStoredKeyCode(action_, hotkeys_.preferences()));
    updateGeometry();
    resize(sizeHint());
    update();
}

QRect ShortcutField::capsuleRect() const {
    const QFontMetrics metrics(sizedFont(this, 11.5, QFont::Medium));
    const int width = std::max(kMinimumCapsuleWidth, metrics.horizontalAdvance(text()) + 2 * kInsetX);
    const int height = metrics.height() + 2 * kInsetY;
    const int top = (this->height() - height) / 2;
    return QRect(0, std::max(0, top), width, height);
}

QSize ShortcutField::sizeHint() const {
    const QFontMetrics metrics(sizedFont(this, 11.5, QFont::Medium));
    const int capsuleWidth = std::max(kMinimumCapsuleWidth, metrics.horizontalAdvance(text()) + 2 * kInsetX);
    const int height = std::max(metrics.height() + 2 * kInsetY, kResetSide);
    const bool withReset = !recording_ && Hotkeys::hasStoredKeyCode(action_, hotkeys_.preferences());
    return QSize(capsuleWidth + (withReset ? kSpacing + kResetSide : 0), height);
}

void ShortcutField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect capsule = capsuleRect();
    reset_->move(capsule.right() + 1 + kSpacing, (height() - kResetSide) / 2);
}

void ShortcutField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(capsuleRect());
    const double radius = capsule.height() / 2;
    const QColor accent = Palette::accent();
    QColor fill = recording_ ? accent : Palette::recess().in(this);
    if (recording_) fill.setAlphaF(0.14f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, radius, radius);
    if (recording_) {
        QColor border = accent;
        border.setAlphaF(0.6f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        const QRectF inside = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
    }
    painter.setFont(sizedFont(this, 11.5, QFont::Medium));
    painter.setPen(recording_ ? Palette::accentInk(this, fill) : Palette::chrome().in(this));
    painter.drawText(capsule, Qt::AlignCenter, text());
}

void ShortcutField::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !capsuleRect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (recording_) {
        stop();
    } else {
        start();
    }
}

void ShortcutField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void ShortcutField::hideEvent(QHideEvent* event) {
    // A field that leaves the screen (its sheet closed or hidden) stops
    // recording, so keys reach the application again.
    stop();
    QWidget::hideEvent(event);
}

void ShortcutField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

bool ShortcutField::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, so that no menu shortcut fires; the key press then comes
        // here and is consumed.
        event->accept();
        return true;
    case QEvent::KeyPress:
        keyPressed(static_cast<const QKeyEvent&>(*event));
        return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

void ShortcutField::keyPressed(const QKeyEvent& key) {
    const std::optional<uint32_t> code = storedKeyCode(key);
    if (!code) return;  // a modifier alone, or a key without a position: keep waiting
    if (*code == kEscapeKey) {
        stop();
        return;
    }
    if (*code == kBackspaceKey) {
        restoreDefault();
        return;
    }
    const uint32_t mask = storedModifiers(key.modifiers());
    // A combination that would take a typing key from every application
    // is not taken: keep waiting.
    if (!Hotkeys::acceptable(*code, mask)) return;
    hotkeys_.bind(action_, *code, mask);
    stop();
    Q_EMIT changed();
}

void ShortcutField::restoreDefault() {
    hotkeys_.bind(action_, std::nullopt, std::nullopt);
    stop();
    Q_EMIT changed();
}
