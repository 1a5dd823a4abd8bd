/*
 * Runs a countdown and shows it in a round floating panel. begin() sets the count, opens the panel
 * and starts a ticker; tick() lowers the count, and the pill inside the panel follows through
 * remainingChanged. At zero the ticker stops and a delayed call closes the panel, guarded by a
 * generation number so that it cannot close a later countdown. cancel() is the common way out for
 * a restart, the delayed close and destruction.
 */
#include "camera_ui/notices/countdown_presenter.h"

#include "core/time_scale.h"
#include "platform/system/observable_field.h"
#include "ui/animated_value.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/sheets/floating_panel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHairlineWidth = 0.8;
constexpr double kRingWidth = 4;
constexpr double kRingInset = 10;
constexpr int kNumberSize = 62;

// The pill inside the panel: the disc, the ring of what is left and the number.
class CountdownPill : public QWidget {
public:
    // Reads the presenter's count as the full ring, so the count must be set before the pill is
    // made. total_ must also stay declared before progress_, whose initial value is computed from
    // it.
    CountdownPill(CountdownPresenter& presenter, QWidget* parent)
        : QWidget(parent), presenter_(presenter), total_(presenter.remaining()),
          progress_(new AnimatedValue(total_ < 1 ? 0 : 1, this)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(CountdownPresenter::kSide, CountdownPresenter::kSide);
        connect(progress_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
        // The number jumps while the ring glides towards the new fraction. From a count of 3 the
        // ring's targets are 2/3, 1/3 and 0.
        connect(&presenter_, &CountdownPresenter::remainingChanged, this, [this](int remaining) {
            progress_->animateTo(fraction(remaining), Timing::linear(1));
            update();
        });
    }

    // The share of the count that is left: 2 of 5 gives 0.4. A total below 1 gives 0 instead of a
    // division by zero, and a negative count is treated as 0.
    double fraction(int remaining) const { return total_ < 1 ? 0 : std::max(remaining, 0) / double(total_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Palette::colorSchemeOf(this);
        const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The sheet colour at 80 percent lies under the glass material, so the disc stays readable
        // over whatever is behind the panel.
        QColor base = Palette::sheet().resolved(scheme);
        base.setAlphaF(0.8f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(base);
        painter.drawEllipse(disc);
        painter.setBrush(GlassPainter::materialColor(scheme));
        painter.drawEllipse(disc);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::hairline().resolved(scheme), kHairlineWidth));
        painter.drawEllipse(disc);

        // The arc starts at the top and runs clockwise.
        const double progress = std::clamp(progress_->value(), 0.0, 1.0);
        // An empty ring is skipped altogether, since the round cap could otherwise leave a dot at
        // the top.
        if (progress > 0) {
            QPen ring(Palette::accent(), kRingWidth);
            ring.setCapStyle(Qt::RoundCap);
            painter.setPen(ring);
            const QRectF ringRect = QRectF(rect()).adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. So
            // 90 * 16 is the top and a negative span runs clockwise; half a ring is -2880.
            painter.drawArc(ringRect, 90 * 16, -static_cast<int>(std::lround(progress * 360 * 16)));
        }

        QFont font = this->font();
        font.setPixelSize(kNumberSize);
        font.setWeight(QFont::Thin);
        painter.setFont(font);
        painter.setPen(Palette::chrome().resolved(scheme));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(std::max(presenter_.remaining(), 0)));
    }

private:
    CountdownPresenter& presenter_;
    int total_;  // the count when the pill was first shown: the ring's denominator
    AnimatedValue* progress_;
};

}  // namespace

CountdownPresenter::CountdownPresenter(WindowSession session, QObject* parent) : QObject(parent), session_(session) {}

// The pill holds a reference to this presenter, so the panel is taken down while the presenter is
// still whole.
CountdownPresenter::~CountdownPresenter() { cancel(); }

// A count of zero or less is ignored and leaves a running countdown alone. Otherwise the old
// ticker and panel go first, so two countdowns never overlap.
void CountdownPresenter::begin(int seconds) {
    if (seconds <= 0) return;
    cancel();
    // Makes a delayed close still pending from an earlier countdown find a different number and do
    // nothing.
    ++generation_;
    // Must come before show(), because the pill takes its total from the count when it is
    // constructed.
    setRemaining(seconds);
    show();
    ticker_ = new QTimer(this);
    ticker_->setInterval(TimeScale::milliseconds(1));
    connect(ticker_, &QTimer::timeout, this, &CountdownPresenter::tick);
    ticker_->start();
}

// Counting from 3, the ticks show 2, 1 and 0, and the third one ends the ticker.
void CountdownPresenter::tick() {
    setRemaining(remaining_ - 1);
    if (remaining_ >= 1) return;
    // A slot of remainingChanged may have called cancel() during the line above, which leaves no
    // ticker to stop.
    if (ticker_) {
        ticker_->stop();
        // This runs inside the timer's own timeout signal, so the timer may only be deleted once
        // control is back in the event loop.
        ticker_->deleteLater();
    }
    ticker_ = nullptr;
    // The panel shows 0 a moment before it goes, unless another countdown has begun meanwhile.
    QTimer::singleShot(TimeScale::milliseconds(kCloseDelay), this, [this, generation = generation_] {
        if (generation == generation_) cancel();
    });
}

// Can be called at any time and repeatedly, as a missing ticker or panel is skipped. The remaining
// count is left as it stands.
void CountdownPresenter::cancel() {
    if (ticker_) {
        ticker_->stop();
        ticker_->deleteLater();
    }
    ticker_ = nullptr;
    if (window_) window_->hide();
    window_.reset();
}

void CountdownPresenter::setRemaining(int remaining) {
    setField(this, remaining_, remaining, &CountdownPresenter::remainingChanged);
}

// Picks the screen that contains the pointer, or the primary one if none does, and centres the
// panel there, raised by a share of the screen's height. On a screen of 1920 by 1080 at the origin
// the centre is (960, 540) and the lift is kLift * 1080. An empty frame gives no position.
std::optional<QPointF> CountdownPresenter::topLeft(const std::vector<QRect>& screens, const QRect& primary,
                                                   QPoint pointer) {
    const auto under = std::find_if(screens.begin(), screens.end(),
                                    [pointer](const QRect& screen) { return screen.contains(pointer); });
    const QRect frame = under != screens.end() ? *under : primary;
    if (frame.isEmpty()) return std::nullopt;
    const double centreX = frame.x() + frame.width() / 2.0;
    const double centreY = frame.y() + frame.height() / 2.0;
    // Qt's y grows downward: above the centre is a smaller y.
    return QPointF(centreX - kSide / 2.0, centreY - kSide / 2.0 - kLift * frame.height());
}

void CountdownPresenter::show() {
    FloatingPanel::Options options;
    options.cornerRadius = kSide / 2.0;  // a round pill where nothing composites
    options.passesClicksThrough = true;
    options.session = session_;
    auto panel = std::make_unique<FloatingPanel>(options);
    panel->setWindowTitle(QStringLiteral("Countdown"));
    panel->resize(kSide, kSide);
    // The panel owns the pill as its child and deletes it. Both measure kSide, so the pill fills
    // the panel from its corner without a layout.
    new CountdownPill(*this, panel.get());

    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->geometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen an empty rectangle stands in; if the pointer is on no listed screen
    // either, the panel is not moved and is still shown.
    if (const auto origin = topLeft(screens, primary ? primary->geometry() : QRect(), QCursor::pos()))
        panel->move(origin->toPoint());
    panel->show();
    window_ = std::move(panel);
}
