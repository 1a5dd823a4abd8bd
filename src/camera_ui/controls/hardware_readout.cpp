/*
 * Shows two readings, a frame rate and a height, as labels in a row on a faint plate.
 * setCapabilities turns the numbers into text through two static functions, which give a dash for
 * values that cannot be shown; the labels themselves hold the current texts, and the getters read
 * them back. The text colours are worked out when the widget is built and again when its palette
 * changes.
 */
#include "camera_ui/controls/hardware_readout.h"

#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/scene_backing.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

constexpr double kPlateRadius = 9;
constexpr double kPlateOpacity = 0.06;
constexpr double kDividerWidth = 0.6;
constexpr int kDividerHeight = 14;

QFont valueFont(const QWidget* widget) { return pixelFont(widget->font(), 11, QFont::DemiBold); }

// A thin vertical rule in the hairline colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(1, kDividerHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, kDividerWidth, height()), Palette::hairline().in(this));
    }
};

}  // namespace

HardwareReadout::HardwareReadout(QWidget* parent)
    : QWidget(parent),
      fps_(new QLabel(this)),
      fpsLabel_(new QLabel(tr("FPS"), this)),
      resolution_(new QLabel(this)),
      resolutionLabel_(new QLabel(tr("RES"), this)),
      divider_(new Divider(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(14);
    // A value and its caption sit 5 apart in a layout of their own, closer than the 14 between the
    // readings and the divider.
    const auto reading = [row](QLabel* value, QLabel* caption) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(5);
        pair->addWidget(value, 0, Qt::AlignVCenter);
        pair->addWidget(caption, 0, Qt::AlignVCenter);
        row->addLayout(pair);
    };
    for (QLabel* value : {fps_, resolution_}) value->setFont(valueFont(this));
    for (QLabel* caption : {fpsLabel_, resolutionLabel_}) caption->setFont(captionFont(this, 8.5, QFont::Bold, 0.5));
    reading(fps_, fpsLabel_);
    row->addWidget(divider_, 0, Qt::AlignVCenter);
    reading(resolution_, resolutionLabel_);
    row->addStretch(1);
    // Fills both values from default capabilities, so the readout has text before a camera is
    // known.
    setCapabilities({});
    recolour();
}

void HardwareReadout::setCapabilities(const CaptureCapabilities& capabilities) {
    fps_->setText(frameRateText(capabilities.maxFrameRate));
    resolution_->setText(resolutionText(capabilities.maxHeight));
}

QString HardwareReadout::frameRateText(double maxFrameRate) {
    const double whole = std::trunc(maxFrameRate);
    // Tested before the cast, because converting a double outside int's range is undefined. NaN
    // and infinity come through trunc unchanged and give the dash, as does 3e9, while 59.94 has
    // become 59 and passes.
    if (!std::isfinite(whole) || std::abs(whole) > std::numeric_limits<int>::max()) return QStringLiteral("—");
    return QString::number(static_cast<int>(whole));
}

QString HardwareReadout::resolutionText(std::int32_t maxHeight) {
    // Zero and negative heights give the dash; 1 is the lowest height shown as a number.
    if (maxHeight < 1) return QStringLiteral("—");
    return QString::number(maxHeight) + QLatin1Char('p');
}

QString HardwareReadout::frameRateValue() const { return fps_->text(); }

QString HardwareReadout::resolutionValue() const { return resolution_->text(); }

void HardwareReadout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The labels are child widgets, so they are drawn over this plate.
    painter.setBrush(QColor::fromRgbF(1, 1, 1, kPlateOpacity));
    painter.drawRoundedRect(QRectF(rect()), kPlateRadius, kPlateRadius);
}

void HardwareReadout::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolour();
}

void HardwareReadout::recolour() {
    // It sits on the quick controls' scene backing, under its own faint plate.
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    // The same white veil that paintEvent fills the plate with: the inks are worked out for the
    // ground the text really lies on, so the two must change together.
    const QColor plate = QColor::fromRgbF(1, 1, 1, kPlateOpacity);
    for (QLabel* value : {fps_, resolution_}) setInk(value, SceneBacking::ink(Palette::chrome().in(this), scheme, plate));
    for (QLabel* caption : {fpsLabel_, resolutionLabel_})
        setInk(caption, SceneBacking::ink(Palette::dim().in(this), scheme, plate));
}
