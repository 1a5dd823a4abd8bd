/*
 * Shows a movie player's current frame and keeps a control bar in step with it. The button and the
 * scrubber send play, pause and seek to the player; its state comes back through
 * refreshControls(), run by the player's signal and by a timer. The scrubbing flag keeps those
 * refreshes from moving the handle while the user holds it. The player is held by a guarded
 * pointer, hence the null tests.
 */
#include "ui/controls/video_player_widget.h"

#include "ui/controls/accent_tick.h"
#include "ui/controls/clock_text.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

constexpr int kTickMs = 100;

}  // namespace

// The empty look makes paintEvent skip the step that changes the frame.
VideoPlayerWidget::VideoPlayerWidget(MoviePlayer& player, QWidget* parent)
    : VideoPlayerWidget(player, Look{}, parent) {}

VideoPlayerWidget::VideoPlayerWidget(MoviePlayer& player, Look look, QWidget* parent)
    : QWidget(parent),
      player_(&player),
      look_(std::move(look)),
      playButton_(new QToolButton(this)),
      scrubber_(new QSlider(Qt::Horizontal, this)),
      time_(new QLabel(this)),
      bar_(new QWidget(this)),
      tick_(new QTimer(this)) {
    setObjectName(QStringLiteral("videoPlayer"));
    // Qt does not clear the background first under this attribute, so paintEvent has to cover the
    // whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    playButton_->setObjectName(QStringLiteral("playPause"));
    playButton_->setAutoRaise(true);
    playButton_->setIconSize(QSize(16, 16));
    playButton_->setCursor(Qt::PointingHandCursor);
    scrubber_->setObjectName(QStringLiteral("scrubber"));
    scrubber_->setRange(0, 0);
    time_->setObjectName(QStringLiteral("time"));
    QFont timeFont = time_->font();
    timeFont.setPixelSize(11);
    time_->setFont(timeFont);
    // On the bar's dark glass in either scheme.
    setInk(time_, Qt::white);
    tintScrubber();

    bar_->setObjectName(QStringLiteral("controls"));
    bar_->setAttribute(Qt::WA_StyledBackground);
    // The selector goes by the object name set above, which keeps the style off the controls
    // inside the bar.
    bar_->setStyleSheet(QStringLiteral("#controls { background: rgba(0,0,0,140); border-radius: 8px; }"));
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(8);
    row->addWidget(playButton_);
    row->addWidget(scrubber_, 1);
    row->addWidget(time_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->addStretch(1);
    column->addWidget(bar_);

    tick_->setInterval(kTickMs);
    connect(tick_, &QTimer::timeout, this, &VideoPlayerWidget::refreshControls);
    connect(playButton_, &QToolButton::clicked, this, &VideoPlayerWidget::togglePlay);
    connect(scrubber_, &QSlider::sliderPressed, this, [this] { scrubbing_ = true; });
    // A drag seeks once, on release, not at each step along the way.
    connect(scrubber_, &QSlider::sliderReleased, this, [this] {
        scrubbing_ = false;
        if (player_) player_->seek(scrubber_->value());
    });
    // Qt emits this before the slider takes its new value, so the seek waits for the next turn of
    // the event loop and reads the value then. Drags come as SliderMove and are left to the
    // release.
    connect(scrubber_, &QSlider::actionTriggered, this, [this](int action) {
        // Clicks on the groove and keys move the slider without a press.
        if (action != QAbstractSlider::SliderMove && player_ && !scrubbing_)
            QTimer::singleShot(0, this, [this] {
                if (player_) player_->seek(scrubber_->value());
            });
    });
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, &VideoPlayerWidget::tintScrubber);
    connect(&player, &MoviePlayer::frameChanged, this, qOverload<>(&QWidget::update));
    connect(&player, &MoviePlayer::stateChanged, this, &VideoPlayerWidget::refreshControls);
    refreshControls();
}

QString VideoPlayerWidget::timeText(qint64 positionMs, qint64 durationMs) {
    return clockText(double(positionMs) / 1000) + QStringLiteral(" / ") + clockText(double(durationMs) / 1000);
}

void VideoPlayerWidget::setLength(std::optional<double> seconds) {
    // Zero, negative, infinite and not-a-number lengths count as none, which leaves the player's
    // own duration in use.
    if (seconds && !(std::isfinite(*seconds) && *seconds > 0)) seconds.reset();
    if (length_ == seconds) return;
    length_ = seconds;
    refreshControls();
}

void VideoPlayerWidget::tintScrubber() {
    // The played part of the groove in the accent, not the toolkit's highlight.
    QPalette tint = scrubber_->palette();
    tint.setColor(QPalette::Highlight, Palette::accent());
    scrubber_->setPalette(tint);
}

void VideoPlayerWidget::togglePlay() {
    if (!player_) return;
    if (player_->state() == MoviePlayer::State::playing)
        player_->pause();
    else
        player_->play();
}

void VideoPlayerWidget::refreshControls() {
    const bool playing = player_ && player_->state() == MoviePlayer::State::playing;
    const bool loaded = player_ && player_->state() != MoviePlayer::State::empty;
    playButton_->setIcon(SymbolIcons::tinted(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                                             QSize(16, 16), Qt::white, devicePixelRatioF()));
    playButton_->setToolTip(playing ? tr("Pause") : tr("Play"));
    playButton_->setEnabled(loaded);
    scrubber_->setEnabled(loaded);
    // In milliseconds: nothing loaded gives 0, a set length of 12.345 seconds gives 12345, and
    // otherwise the player's reading counts.
    const qint64 duration = !loaded ? 0 : length_ ? std::llround(*length_ * 1000) : player_->duration();
    const qint64 position = loaded ? player_->position() : 0;
    if (!scrubbing_) {
        // These changes are not the user's, so listeners to the slider hear nothing of them.
        QSignalBlocker quiet(scrubber_);
        scrubber_->setRange(0, int(duration));
        scrubber_->setValue(int(position));
    }
    time_->setText(timeText(position, duration));
    if (loaded && isVisible())
        tick_->start();
    else
        tick_->stop();
}

void VideoPlayerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!player_) return;
    QImage frame = player_->frame();
    if (frame.isNull()) return;
    if (look_) {
        // Worked on the frame at the size it is drawn, not at the movie's.
        const QSize room = (QSizeF(size()) * devicePixelRatioF()).toSize();
        // Only ever reduces: at ratio 1.5 an 800 by 450 widget has room for 1200 by 675, so a 1920
        // by 1080 frame shrinks to that, while a smaller one stays as it is.
        if (frame.width() > room.width() || frame.height() > room.height())
            frame = frame.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        frame = look_(frame);
        if (frame.isNull()) return;
    }
    // Fitted after the look, which may have changed the shape: 675 by 1200 in an 800 by 450 widget
    // becomes about 253 by 450, with about 273 of black on either side.
    QSizeF fitted = QSizeF(frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}

void VideoPlayerWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The widget counts as visible by now, so this starts the timer for a movie loaded while it
    // was hidden.
    refreshControls();
}

void VideoPlayerWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    tick_->stop();
}
