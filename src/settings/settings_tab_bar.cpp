#include "settings/settings_tab_bar.h"

#include "ui/animated_value.h"
#include "ui/controls/accent_tick.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double kSymbolPixels = 10.5;
constexpr double kTitlePixels = 12;
constexpr int kLabelSpacing = 5;
constexpr int kPaddingX = 12;
constexpr int kPaddingY = 7;

// A tab's symbol and title, centred; black on the accent capsule when chosen.
class TabButton : public QAbstractButton {
public:
    TabButton(SettingsTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
        setObjectName(QStringLiteral("settingsTabButton"));
        setText(toRaw(tab));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(titleFont());
        const int symbol = SymbolIcons::glyphBox(kSymbolPixels);
        return {symbol + kLabelSpacing + metrics.horizontalAdvance(text()) + 2 * kPaddingX,
                std::max(symbol, metrics.height()) + 2 * kPaddingY};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = isChecked() ? QColor(Qt::black) : Palette::chrome().in(this);
        const QFont font = titleFont();
        const QFontMetrics metrics(font);
        const int symbol = SymbolIcons::glyphBox(kSymbolPixels);
        const int width = symbol + kLabelSpacing + metrics.horizontalAdvance(text());
        const int left = (this->width() - width) / 2;
        const QPixmap glyph = SymbolIcons::tinted(symbolName(tab_), QSize(symbol, symbol), ink, devicePixelRatioF());
        painter.drawPixmap(QPoint(left, (height() - symbol) / 2), glyph);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRect(left + symbol + kLabelSpacing, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }

private:
    QFont titleFont() const { return sizedFont(this, kTitlePixels, QFont::DemiBold); }

    SettingsTab tab_;
};

std::size_t indexOf(SettingsTab tab) { return static_cast<std::size_t>(tab); }

}  // namespace

SettingsTabBar::SettingsTabBar(SettingsTab tab, QWidget* parent)
    : QWidget(parent), tab_(tab), from_(tab), slide_(new AnimatedValue(1.0, this)) {
    setObjectName(QStringLiteral("settingsTabBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(4);
    for (const SettingsTab each : kAllSettingsTabs) {
        auto* button = new TabButton(each, this);
        button->setChecked(each == tab_);
        connect(button, &QAbstractButton::clicked, this, [this, each] { Q_EMIT tabChosen(each); });
        layout->addWidget(button, 1);
        buttons_.append(button);
    }
    connect(slide_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    // The chosen tab's capsule is drawn in the accent, which can change while shown.
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

QAbstractButton* SettingsTabBar::button(SettingsTab tab) const {
    return buttons_.at(static_cast<qsizetype>(indexOf(tab)));
}

void SettingsTabBar::setTab(SettingsTab tab) {
    if (tab == tab_) return;
    // A new move starts where the capsule is now drawn.
    from_ = tab_;
    tab_ = tab;
    for (QAbstractButton* each : buttons_) each->setChecked(each == button(tab_));
    slide_->setImmediately(0.0);
    slide_->animateTo(1.0, Timing::spring(0.22, 0.85));
    update();
}

bool SettingsTabBar::isSliding() const { return slide_->isAnimating(); }

QRectF SettingsTabBar::capsuleRect() const {
    // The spring's overshoot is cut off: the capsule never passes its tab.
    const double progress = std::clamp(slide_->value(), 0.0, 1.0);
    const QRectF from = button(from_)->geometry();
    const QRectF to = button(tab_)->geometry();
    return {from.x() + (to.x() - from.x()) * progress, to.y(), from.width() + (to.width() - from.width()) * progress,
            to.height()};
}

void SettingsTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect());
    painter.fillPath(GlassPainter::capsulePath(bar), Palette::recess().in(this));
    painter.setPen(QPen(Palette::hairline().in(this), 0.6));
    painter.drawPath(GlassPainter::capsulePath(bar.adjusted(0.3, 0.3, -0.3, -0.3)));
    painter.fillPath(GlassPainter::capsulePath(capsuleRect()), Palette::accent());
}
