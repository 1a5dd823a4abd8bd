/*
 * Builds and paints the strip from which the user picks one of seven screenshot or recording
 * modes, opens the options and starts the capture. The bar does not keep the selected mode: it
 * asks `hooks_.mode` each time and reports the user's choices through the signals `modeSelected`,
 * `performRequested` and `dismissRequested`. `refresh` brings the tint of the mode buttons and the
 * main button into line with the hooks, and runs after construction, a selection and a palette
 * change. Option switches write straight to the preferences or the recorder, with no confirming
 * step.
 */
#include "screen_ui/capture_bar.h"

#include "core/app_preferences.h"
#include "screen/screen_recorder.h"
#include "screen_ui/shot_painting.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/palette.h"
#include "ui/sheets/popover.h"
#include "ui/painting/symbol_icons.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The colour is resolved against the parent once, when the line is made, and goes into the style
// sheet as text.
QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 22);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Palette::styleSheetColour(Palette::hairline().in(parent))));
    return line;
}

}  // namespace

// These strings also serve as the object names of the mode buttons, and `modeFromRaw` searches
// them, so each must stay unique.
QString CaptureBar::rawValue(Mode mode) {
    switch (mode) {
    case Mode::shotDisplay: return QStringLiteral("shotDisplay");
    case Mode::shotWindow: return QStringLiteral("shotWindow");
    case Mode::shotRegion: return QStringLiteral("shotRegion");
    case Mode::shotScrolling: return QStringLiteral("shotScrolling");
    case Mode::recordDisplay: return QStringLiteral("recordDisplay");
    case Mode::recordWindow: return QStringLiteral("recordWindow");
    case Mode::recordRegion: return QStringLiteral("recordRegion");
    }
    return {};
}

// Searches the output of `rawValue` instead of keeping a second table, so the two directions
// cannot drift apart. An unknown or empty string gives `nullopt`.
std::optional<CaptureBar::Mode> CaptureBar::modeFromRaw(const QString& raw) {
    for (const Mode mode : kAllModes) {
        if (rawValue(mode) == raw) return mode;
    }
    return std::nullopt;
}

// Relies on the order of the enum: every recording mode must stand at or after `recordDisplay`. A
// screenshot mode added behind it would be taken for a recording, and the main button would read
// "Record".
bool CaptureBar::isRecordMode(Mode mode) { return static_cast<int>(mode) >= static_cast<int>(Mode::recordDisplay); }

QString CaptureBar::symbol(Mode mode) {
    switch (mode) {
    case Mode::shotDisplay: return QStringLiteral("rectangle.dashed");
    case Mode::shotWindow: return QStringLiteral("macwindow");
    case Mode::shotRegion: return QStringLiteral("rectangle.dashed.badge.record");
    case Mode::shotScrolling: return QStringLiteral("arrow.down.square");
    case Mode::recordDisplay: return QStringLiteral("rectangle.on.rectangle");
    case Mode::recordWindow: return QStringLiteral("macwindow.badge.plus");
    case Mode::recordRegion: return QStringLiteral("viewfinder.rectangular");
    }
    return {};
}

QString CaptureBar::help(Mode mode) {
    switch (mode) {
    case Mode::shotDisplay: return tr("Capture the whole screen");
    case Mode::shotWindow: return tr("Capture a window");
    case Mode::shotRegion: return tr("Capture a region");
    case Mode::shotScrolling: return tr("Scroll a long page into one image");
    case Mode::recordDisplay: return tr("Record the whole screen");
    case Mode::recordWindow: return tr("Record a window");
    case Mode::recordRegion: return tr("Record a region");
    }
    return {};
}

CaptureBar::CaptureBar(Hooks hooks, AppPreferences& preferences, ScreenRecorder& recorder, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)), preferences_(preferences), recorder_(recorder) {
    // `paintEvent` fills only a rounded, partly transparent shape; without this attribute a
    // top-level bar would show an opaque background behind it and at the corners.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);

    auto* handle = new QLabel(this);
    handle->setFixedSize(14, 26);
    handle->setAlignment(Qt::AlignCenter);
    handle->setToolTip(tr("Drag to move"));
    const int handleBox = SymbolIcons::glyphBox(10);
    handle->setPixmap(SymbolIcons::tinted(QStringLiteral("line.3.horizontal"), QSize(handleBox, handleBox),
                                          Palette::dim().in(this), devicePixelRatioF()));
    row->addWidget(handle);

    close_ = new CapsuleButton(QString(), CapsuleButton::Style::recessedChrome, CapsuleButton::Size::symbol, this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setToolTip(tr("Close"));
    close_->setFixedSize(26, 26);
    close_->setSymbol(QStringLiteral("xmark"), SymbolIcons::glyphBox(11));
    connect(close_, &QAbstractButton::clicked, this, &CaptureBar::dismissRequested);
    row->addWidget(close_);

    // Makes the buttons for the positions `first` to `last`, both included, of `kAllModes`. Each
    // button is stored at its position there, while `modeButton` looks it up by the enum's value,
    // so `kAllModes` must list the modes in enum order.
    const auto group = [this, row](int first, int last) {
        auto* holder = new QWidget(this);
        auto* buttons = new QHBoxLayout(holder);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(2);
        for (int index = first; index <= last; ++index) {
            const Mode mode = kAllModes.at(static_cast<size_t>(index));
            auto* button = new CapsuleButton(QString(), CapsuleButton::Style::plain, CapsuleButton::Size::icon, holder);
            button->setObjectName(rawValue(mode));
            // Asked once per button, here: `refresh` asks again only for the selected mode, and
            // only to set the main button. With a reason, the tooltip reads for instance "Record a
            // window: not available", with the reason on the next line.
            const std::optional<QString> why = whyUnavailable(mode);
            button->setToolTip(why ? help(mode) + QStringLiteral(": ") + tr("not available") + QLatin1Char('\n') + *why
                                   : help(mode));
            button->setEnabled(!why);
            button->setFixedSize(34, 30);
            button->setSymbol(symbol(mode), SymbolIcons::glyphBox(14));
            connect(button, &QAbstractButton::clicked, this, [this, mode] { select(mode); });
            buttons->addWidget(button);
            modes_.at(static_cast<size_t>(index)) = button;
        }
        row->addWidget(holder);
    };
    // Positions 0 to 3 are the screenshot modes and 4 to 6 the recording ones. A new mode needs
    // these ranges adjusted, or it gets no button while `refresh` still reaches for one.
    group(0, 3);
    row->addWidget(separator(this));
    group(4, 6);
    row->addWidget(separator(this));

    options_ = new CapsuleButton(tr("Options"), CapsuleButton::Style::plain, CapsuleButton::Size::bar, this);
    options_->setObjectName(QStringLiteral("options"));
    options_->setFont(ShotPainting::font(12, QFont::Medium));
    options_->setSymbol(QStringLiteral("chevron.down"), SymbolIcons::glyphBox(8));
    options_->setSymbolTrailing(true);
    connect(options_, &QAbstractButton::clicked, this, &CaptureBar::toggleOptions);
    row->addWidget(options_);

    main_ = new CapsuleButton(QString(), CapsuleButton::Style::accent, CapsuleButton::Size::large, this);
    main_->setObjectName(QStringLiteral("main"));
    main_->setFont(ShotPainting::font(12.5, QFont::DemiBold));
    connect(main_, &QAbstractButton::clicked, this, [this] {
        // The mode is asked for at the click, so the request carries the selection of that moment;
        // without a hook it is a region screenshot, the same fallback as in `refresh`.
        Q_EMIT performRequested(hooks_.mode ? hooks_.mode() : Mode::shotRegion);
    });
    row->addWidget(main_);

    setFocusPolicy(Qt::NoFocus);
    // Covers the children that exist by now, nested ones included; a widget added after this loop
    // has to set its own policy.
    for (QWidget* child : findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
    refresh();
}

CapsuleButton* CaptureBar::modeButton(Mode mode) const { return modes_.at(static_cast<size_t>(mode)); }

// Compares with the text on display, so `title` must be the translated one. Null until the options
// have been opened once.
QCheckBox* CaptureBar::optionSwitch(const QString& title) const {
    if (!popover_) return nullptr;
    for (QCheckBox* box : popover_->findChildren<QCheckBox*>()) {
        if (box->text() == title) return box;
    }
    return nullptr;
}

void CaptureBar::select(Mode mode) {
    // `refresh` reads the mode back through the hook, so the receiver must have stored it by the
    // time the signal returns; over a queued connection the old button would stay tinted.
    Q_EMIT modeSelected(mode);
    refresh();
}

void CaptureBar::refresh() {
    const Mode selected = hooks_.mode ? hooks_.mode() : Mode::shotRegion;
    for (const Mode mode : kAllModes)
        modeButton(mode)->setButtonStyle(mode == selected ? CapsuleButton::Style::tinted : CapsuleButton::Style::plain);
    main_->setText(isRecordMode(selected) ? tr("Record") : tr("Capture"));
    const std::optional<QString> why = whyUnavailable(selected);
    main_->setEnabled(!why);
    main_->setToolTip(why.value_or(QString()));
}

void CaptureBar::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the numeric pad arrives with `KeypadModifier`, which is masked out so that
    // it counts as plain. Shift+Return or Ctrl+Return goes on to `QWidget`.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        // The key is consumed even when the selected mode is unavailable; nothing starts then.
        if (main_->isEnabled()) main_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::optional<QString> CaptureBar::whyUnavailable(Mode mode) const {
    return hooks_.unavailable ? hooks_.unavailable(mode) : std::nullopt;
}

// The result tells the caller whether there was an open popover to close; on false nothing has
// changed.
bool CaptureBar::closeOptions() {
    if (!popover_ || !popover_->isOpen()) return false;
    popover_->close();
    return true;
}

void CaptureBar::toggleOptions() {
    if (popover_ && popover_->isOpen()) {
        popover_->close();
        return;
    }
    if (popover_) popover_->deleteLater();  // a new one shows the values of this moment
    popover_ = new Popover(options_, Popover::Side::above, 210 + 24, hooks_.session);
    // The dividers below take their colour from the bar, so the popover has to share the bar's
    // colour scheme.
    Palette::applyColorScheme(popover_, Palette::colorSchemeOf(this));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    const auto addSwitch = [this, content, column](const QString& title, bool value, std::function<void(bool)> write) {
        // The first switch finds an empty column and gets no divider; each later one is set off by
        // 5 pixels, a 1-pixel line and 5 more.
        if (column->count() > 0) {
            column->addSpacing(5);
            auto* divider = new QFrame(content);
            divider->setFixedHeight(1);
            divider->setStyleSheet(
                QStringLiteral("background: %1; border: none;").arg(Palette::styleSheetColour(Palette::hairline().in(this))));
            column->addWidget(divider);
            column->addSpacing(5);
        }
        auto* box = new QCheckBox(title, content);
        box->setFont(ShotPainting::font(12));
        // Set before the connection is made, so that showing the current value does not write it
        // back.
        box->setChecked(value);
        // The constructor's loop ran before these boxes existed, so each one refuses the focus
        // itself.
        box->setFocusPolicy(Qt::NoFocus);
        connect(box, &QCheckBox::toggled, content, std::move(write));
        column->addWidget(box);
    };
    addSwitch(tr("Copy to the clipboard"), preferences_.screenshotCopiesToClipboard(),
              [this](bool on) { preferences_.setScreenshotCopiesToClipboard(on); });
    addSwitch(tr("Add to Photos"), preferences_.screenshotsGoToPhotos(),
              [this](bool on) { preferences_.setScreenshotsGoToPhotos(on); });
    addSwitch(tr("Record system audio"), recorder_.includesAudio(),
              [this](bool on) { recorder_.setIncludesAudio(on); });
    addSwitch(tr("Show the pointer"), recorder_.showsCursor(), [this](bool on) { recorder_.setShowsCursor(on); });
    content->setFixedWidth(210);
    popover_->setContent(content);
    popover_->open();
}

void CaptureBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Palette::sheet().in(this);
    fill.setAlphaF(0.86f);  // a thin material: the desktop shows through where it can
    painter.setBrush(fill);
    QPen stroke(Palette::hairline().in(this), 0.7);
    painter.setPen(stroke);
    // Half the pen's width of 0.7: a stroke centred 0.35 inside the edge covers 0 to 0.7 and is
    // not clipped by the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35);
    painter.drawRoundedRect(shape, 17, 17);
}

void CaptureBar::mousePressEvent(QMouseEvent* event) {
    // A click gives the bar the keys, so that Esc reaches it; the press goes
    // on to the panel, which moves by its background.
    window()->activateWindow();
    event->ignore();
}

bool CaptureBar::event(QEvent* event) {
    // `main_` is the last button the constructor makes, so once it is set the mode buttons that
    // `refresh` restyles exist too. A palette change can arrive before that.
    if (event->type() == QEvent::PaletteChange && main_) refresh();
    return QWidget::event(event);
}
