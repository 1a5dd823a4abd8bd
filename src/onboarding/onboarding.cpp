/*
 * Lays out the introduction's card, moves between its pages and hands over the result. The
 * constructor builds the pages into a stacked widget and connects the buttons to advance(),
 * goBack() and finish(); both moves go through showPage(), which keeps page_, the Back button, the
 * stack, the fade, the glow and the dots in step. Two animated values carry the motion: the card
 * reads glow_ as it paints, and pageFade_ drives an opacity effect on the page shown.
 */
#include "onboarding/onboarding.h"

#include "core/app_preferences.h"
#include "core/icon_switcher.h"
#include "onboarding/onboarding_pages.h"
#include "ui/animated_value.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double kCardRadius = 26;
constexpr double kScrimOpacity = 0.3;
// The glow keeps its full opacity out to the start radius from its centre and has faded to nothing
// at the end radius.
constexpr double kGlowStartRadius = 20;
constexpr double kGlowEndRadius = 460;
constexpr double kGlowOpacity = 0.07;
constexpr int kDotSize = 6;
constexpr int kDotSpacing = 7;

Timing pageTiming() { return Timing::spring(0.3, 0.85); }
Timing glowTiming() { return Timing::easeInOut(0.8); }

// The card: the sheet colour with the accent's glow at the page's depth,
// clipped to its rounded outline with a hairline border.
class Card : public QWidget {
public:
    // Keeps a reference, not a copy, so each paint reads the glow's depth at that moment of the
    // animation.
    Card(const AnimatedValue& glow, QWidget* parent) : QWidget(parent), glow_(glow) {
        setObjectName(QStringLiteral("onboardingCard"));
    }

    QPointF glowCentre() const { return {width() * 0.5, height() * glow_.value()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect());
        const QPainterPath outline = GlassPainter::roundedPath(area, kCardRadius);
        painter.setClipPath(outline);
        painter.fillRect(area, Palette::sheet().in(this));
        QColor glow = Palette::accent();
        glow.setAlphaF(kGlowOpacity);
        QColor clear = glow;
        clear.setAlphaF(0);
        const QPointF centre = glowCentre();
        // The start radius goes in as the focal radius, which puts position 0 of the gradient 20
        // points from the centre rather than at it.
        QRadialGradient gradient(centre, kGlowEndRadius, centre, kGlowStartRadius);
        gradient.setColorAt(0, glow);
        gradient.setColorAt(1, clear);
        painter.fillRect(area, gradient);
        // The clip comes off before the border is drawn. The border's path sits half a point
        // inside the edge, with the radius reduced to match, so the one-point line falls wholly
        // within the widget.
        painter.setClipping(false);
        painter.setPen(QPen(Palette::hairline().in(this), 1));
        painter.drawPath(GlassPainter::roundedPath(area.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius - 0.5));
    }

private:
    const AnimatedValue& glow_;
};

// The page dots: the current page's in the accent colour.
class Dots : public QWidget {
public:
    Dots(const Onboarding& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setObjectName(QStringLiteral("pageDots"));
        // Runs inside Onboarding's constructor, which has set pages_ by then. Four pages give 4 *
        // 6 + 3 * 7 = 45 points of width.
        setFixedSize(owner.pageCount() * kDotSize + (owner.pageCount() - 1) * kDotSpacing, kDotSize);
    }

    // Shared by the painting and by Onboarding::dotColours(), so what that reports is what is
    // drawn.
    static QColor colour(const QWidget* widget, bool current) {
        if (current) return Palette::accent();
        QColor dot = Palette::chrome().in(widget);
        dot.setAlphaF(0.22f);
        return dot;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int page = 0; page < owner_.pageCount(); ++page) {
            painter.setBrush(colour(this, page == owner_.page()));
            painter.drawEllipse(QRectF(page * (kDotSize + kDotSpacing), 0, kDotSize, kDotSize));
        }
    }

private:
    const Onboarding& owner_;
};

}  // namespace

// An ideal of 300 gives 470 and one of 900 gives 680; in between it is kept as it is.
int Onboarding::cardHeight(int idealHeight) { return std::clamp(idealHeight, kMinimumCardHeight, kMaximumCardHeight); }

// Page 0 gives 0.1 and page 3 gives 0.25, so the glow sinks a little with each page.
double Onboarding::glowDepth(int page) { return 0.1 + 0.05 * page; }

QString Onboarding::captureShortcutsText(const QString& screen, const QString& region, const QString& window,
                                         const QString& record) {
    return tr("%1, %2 and %3 for the screen, a region and a window; %4 to record")
        .arg(screen, region, window, record);
}

Onboarding::Onboarding(AppPreferences& preferences, AppCommands& commands, Finish onFinish, int pages,
                       Options options, QWidget* parent)
    : QWidget(parent), preferences_(preferences), commands_(commands), onFinish_(std::move(onFinish)),
      pages_(std::max(1, pages)),
      icons_(new IconSwitcher(preferences, options.iconsFolder.isEmpty() ? IconSwitcher::installedIconsFolder()
                                                                        : options.iconsFolder,
                              this)),
      glow_(new AnimatedValue(glowDepth(0), this)), pageFade_(new AnimatedValue(1.0, this)) {
    setObjectName(QStringLiteral("onboarding"));
    // Stops mouse events that no handler here accepts, such as moves, from going on to the parent
    // widget.
    setAttribute(Qt::WA_NoMousePropagation);
    card_ = new Card(*glow_, this);
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* topBar = new QWidget(card_);
    topBar->setFixedHeight(56);
    auto* topLayout = new QHBoxLayout(topBar);
    topLayout->setContentsMargins(20, 18, 20, 0);
    back_ = new CapsuleButton(tr("Back"), CapsuleButton::Style::raised, CapsuleButton::Size::large, topBar);
    back_->setObjectName(QStringLiteral("backButton"));
    skip_ = new CapsuleButton(tr("Skip"), CapsuleButton::Style::raised, CapsuleButton::Size::large, topBar);
    skip_->setObjectName(QStringLiteral("skipButton"));
    topLayout->addWidget(back_);
    topLayout->addStretch(1);
    topLayout->addWidget(skip_);
    layout->addWidget(topBar);

    content_ = new QStackedWidget(card_);
    content_->setContentsMargins(40, 0, 40, 0);
    if (options.captureShortcuts.isEmpty()) {
        options.captureShortcuts = captureShortcutsText(QStringLiteral("Ctrl+Alt+3"), QStringLiteral("Ctrl+Alt+4"),
                                                        QStringLiteral("Ctrl+Alt+5"), QStringLiteral("Ctrl+Alt+R"));
    }
    // All four pages are built without a parent, whatever pages_ says. Those added to the stack
    // pass to it; the rest are deleted below, so an introduction of two pages drops the usage and
    // look pages at once.
    const std::array<QWidget*, 4> built{OnboardingPages::welcome(), OnboardingPages::features(),
                                        OnboardingPages::usage(options.captureShortcuts),
                                        OnboardingPages::look(preferences_, commands_, *icons_)};
    for (int page = 0; page < pages_; ++page) {
        content_->addWidget(built.at(static_cast<std::size_t>(std::min(page, 3))));
    }
    for (int page = pages_; page < 4; ++page) delete built.at(static_cast<std::size_t>(page));
    // The pointer stays null if the first page has no field of this name, and finish() then hands
    // over no name.
    name_ = content_->widget(0)->findChild<QLineEdit*>(QStringLiteral("nameField"));
    layout->addWidget(content_, 1);

    auto* footer = new QWidget(card_);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(20, 0, 20, 20);
    footerLayout->setSpacing(16);
    dots_ = new Dots(*this, footer);
    footerLayout->addWidget(dots_, 0, Qt::AlignHCenter);
    continue_ = new CapsuleButton(tr("Continue"), CapsuleButton::Style::accent, CapsuleButton::Size::wide, footer);
    continue_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    continue_->setObjectName(QStringLiteral("continueButton"));
    footerLayout->addWidget(continue_);
    layout->addWidget(footer);

    connect(back_, &QAbstractButton::clicked, this, &Onboarding::goBack);
    connect(skip_, &QAbstractButton::clicked, this, &Onboarding::finish);
    connect(continue_, &QAbstractButton::clicked, this, &Onboarding::advance);
    connect(glow_, &AnimatedValue::changed, card_, qOverload<>(&QWidget::update));
    connect(pageFade_, &AnimatedValue::changed, this, [this](double value) {
        // Once the fade has ended the page has no effect, and the cast gives null. The clamp holds
        // the opacity within 0 to 1 should the spring overshoot.
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content_->currentWidget()->graphicsEffect())) {
            effect->setOpacity(std::clamp(value, 0.0, 1.0));
        }
    });
    // Removing the effect deletes it, and the page is painted directly again instead of through an
    // off-screen picture.
    connect(pageFade_, &AnimatedValue::finished, this, [this] { content_->currentWidget()->setGraphicsEffect(nullptr); });
    back_->setVisible(false);
}

Onboarding::~Onboarding() = default;

QWidget* Onboarding::pageWidget(int page) const { return content_->widget(page); }

QPointF Onboarding::glowCentre() const { return static_cast<const Card*>(card_)->glowCentre(); }

QList<QColor> Onboarding::dotColours() const {
    QList<QColor> colours;
    for (int page = 0; page < pages_; ++page) colours.append(Dots::colour(dots_, page == page_));
    return colours;
}

void Onboarding::advance() {
    if (page_ >= pages_ - 1) {
        finish();
        return;
    }
    showPage(page_ + 1);
}

void Onboarding::goBack() {
    if (page_ > 0) showPage(page_ - 1);
}

void Onboarding::showPage(int page) {
    page_ = page;
    back_->setVisible(page_ >= 1);
    QWidget* shown = content_->widget(page_);
    // The new page starts transparent. setGraphicsEffect() deletes an effect left over from a fade
    // that was cut short. The stack must switch before pageFade_ starts, because its handlers act
    // on the current widget.
    auto* effect = new QGraphicsOpacityEffect(shown);
    effect->setOpacity(0.0);
    shown->setGraphicsEffect(effect);
    content_->setCurrentIndex(page_);
    pageFade_->setImmediately(0.0);
    pageFade_->animateTo(1.0, pageTiming());
    glow_->animateTo(glowDepth(page_), glowTiming());
    dots_->update();
}

void Onboarding::finish() {
    // The name is read first, since nothing of this object may be touched after the setting is
    // stored. Skip comes this way too, from whichever page, and so also hands over a name already
    // typed.
    const QString name = name_ ? name_->text().trimmed() : QString();
    const Finish onFinish = onFinish_;  // the introduction may be gone once the setting changed
    preferences_.setHasOnboarded(true);
    if (onFinish) onFinish(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
}

void Onboarding::placeCard() {
    // The stack's size hint covers its largest page, so the card has one height for all of them.
    // In a window 1000 wide the left edge is (1000 - 580) / 2 = 210.
    const int ideal = card_->layout()->sizeHint().height();
    const QSize size(kCardWidth, cardHeight(ideal));
    card_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void Onboarding::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCard();
}

void Onboarding::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * kScrimOpacity)));
    // The card's shadow: black at 40 %, 48 points soft, 20 points down.
    const QRectF card = QRectF(card_->geometry()).translated(0, 20);
    constexpr int kLayers = 12;
    painter.setPen(Qt::NoPen);
    for (int layer = kLayers; layer >= 1; --layer) {
        // The outermost layer spreads 48 * 12 / 12 / 2 = 24 points beyond the card and the
        // innermost 2. Each has an alpha of 8 out of 255 and they add up where they overlap, so
        // the shadow is darkest near the card and thins outwards.
        const double spread = 48.0 * layer / kLayers / 2;
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.4 / kLayers)));
        painter.drawPath(GlassPainter::roundedPath(card.adjusted(-spread, -spread, spread, spread), kCardRadius + spread));
    }
}

// The scrim takes every click and scroll outside the card.
void Onboarding::mousePressEvent(QMouseEvent* event) { event->accept(); }
void Onboarding::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void Onboarding::wheelEvent(QWheelEvent* event) { event->accept(); }
