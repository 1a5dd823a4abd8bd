#include "settings/capture_section.h"

#include "core/app_preferences.h"
#include "settings/ink_label.h"
#include "settings/settings_row.h"
#include "ui/fonts.h"
#include "ui/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kDividerInset = 14;

// A half-point line in the raised fill, inset on the leading side.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("rowDivider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(kDividerInset, 0, width() - kDividerInset, 0.5), Palette::surface().in(this));
    }
};

}  // namespace

qint64 CaptureSection::burstOption(qint64 stored) {
    return std::ranges::find(kBurstOptions, stored) != kBurstOptions.end() ? stored : kDefaultBurst;
}

OrluneState::Aspect CaptureSection::aspectOption(const QString& raw) {
    return OrluneState::aspectFromRaw(raw).value_or(OrluneState::Aspect::fourThree);
}

QString CaptureSection::timerLabel(qint64 seconds) {
    return seconds == 0 ? QStringLiteral("OFF") : QStringLiteral("%1s").arg(seconds);
}

QString CaptureSection::exposureText(double bias) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f EV", bias);
    return QString::fromLatin1(text);
}

CaptureSection::CaptureSection(OrluneState& state, AppPreferences& preferences, QWidget* parent)
    : QWidget(parent), state_(state), preferences_(preferences) {
    setObjectName(QStringLiteral("captureSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto add = [this, layout](SettingsRow* row) {
        if (!rows_.isEmpty()) addDivider();
        rows_.append(row);
        layout->addWidget(row);
    };
    OrluneState* s = &state_;
    add(SettingsRow::toggle(tr("Grid"), tr("Rule-of-thirds overlay"),
                            {[s] { return s->gridEnabled(); }, [s](const bool& on) { s->setGridEnabled(on); }}, this));
    add(SettingsRow::toggle(tr("Level"), tr("Centre alignment guide"),
                            {[s] { return s->levelEnabled(); }, [s](const bool& on) { s->setLevelEnabled(on); }},
                            this));
    add(SettingsRow::segmented(
        tr("Format"),
        {[s] { return toRaw(s->format()); },
         [s](const QString& raw) {
             if (const auto format = photoFormatFromRaw(raw)) s->setFormat(*format);
         }},
        {toRaw(PhotoFormat::heif), toRaw(PhotoFormat::jpeg)}, this));
    QStringList aspects;
    for (const OrluneState::Aspect aspect : OrluneState::kAllAspects) aspects << OrluneState::toRaw(aspect);
    add(SettingsRow::segmented(
        tr("Aspect"),
        {[s] { return OrluneState::toRaw(s->aspect()); }, [s](const QString& raw) { s->setAspect(aspectOption(raw)); }},
        aspects, this));
    add(SettingsRow::segmentedInt(
        tr("Timer"), {[s] { return s->timerSeconds(); }, [s](const qint64& seconds) { s->setTimerSeconds(seconds); }},
        {kTimerOptions.begin(), kTimerOptions.end()}, &CaptureSection::timerLabel, this));
    AppPreferences* p = &preferences_;
    add(SettingsRow::segmentedInt(
        tr("Burst frames"),
        {[p] { return burstOption(p->burstLimitRaw()); },
         [p](const qint64& frames) { p->setBurstLimitRaw(burstOption(frames)); }},
        {kBurstOptions.begin(), kBurstOptions.end()}, [](qint64 frames) { return QString::number(frames); }, this));

    // The exposure row: title and value over the slider; the next row's
    // divider comes with it.
    addDivider();
    auto* exposure = new QWidget(this);
    exposure->setObjectName(QStringLiteral("exposureRow"));
    auto* exposureLayout = new QVBoxLayout(exposure);
    exposureLayout->setContentsMargins(SettingsRow::kHorizontalPadding, SettingsRow::kVerticalPadding,
                                       SettingsRow::kHorizontalPadding, SettingsRow::kVerticalPadding);
    exposureLayout->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->addWidget(SettingsRow::titleBlock(tr("Exposure"), QString(), exposure));
    heading->addStretch();
    exposureValue_ = new InkLabel(QString(), std::nullopt, exposure);
    exposureValue_->setObjectName(QStringLiteral("exposureValue"));
    exposureValue_->setFont(sizedFont(exposureValue_, 11, QFont::DemiBold));
    heading->addWidget(exposureValue_);
    exposureLayout->addLayout(heading);
    exposureSlider_ = new QSlider(Qt::Horizontal, exposure);
    exposureSlider_->setRange(-kExposureSteps, kExposureSteps);
    exposureSlider_->setSingleStep(1);
    exposureSlider_->setPageStep(5);
    exposureSlider_->setAttribute(Qt::WA_MacSmallSize);
    exposureLayout->addWidget(exposureSlider_);
    layout->addWidget(exposure);
    connect(exposureSlider_, &QSlider::valueChanged, this, [this](int tenths) {
        const double bias = tenths / 10.0;
        if (std::lround(state_.exposureBias() * 10) != tenths) state_.setExposureBias(bias);
        exposureValue_->setText(exposureText(state_.exposureBias()));
    });

    add(SettingsRow::toggle(tr("Timer sounds"), tr("A tick you can hear while it counts down"),
                            {[s] { return s->timerSounds(); }, [s](const bool& on) { s->setTimerSounds(on); }}, this));
    add(SettingsRow::toggle(tr("Face guide"), tr("Draw a box around detected faces"),
                            {[s] { return s->showFaceGuide(); }, [s](const bool& on) { s->setShowFaceGuide(on); }},
                            this));

    for (auto signal : {&OrluneState::gridEnabledChanged, &OrluneState::levelEnabledChanged,
                        &OrluneState::timerSoundsChanged, &OrluneState::showFaceGuideChanged}) {
        connect(&state_, signal, this, &CaptureSection::refresh);
    }
    connect(&state_, &OrluneState::formatChanged, this, &CaptureSection::refresh);
    connect(&state_, &OrluneState::aspectChanged, this, &CaptureSection::refresh);
    connect(&state_, &OrluneState::timerSecondsChanged, this, &CaptureSection::refresh);
    connect(&state_, &OrluneState::exposureBiasChanged, this, &CaptureSection::refresh);
    connect(&preferences_, &AppPreferences::burstLimitRawChanged, this, &CaptureSection::refresh);
    refresh();
}

SettingsRow* CaptureSection::row(const QString& title) const {
    for (SettingsRow* row : rows_) {
        if (row->title() == title) return row;
    }
    return nullptr;
}

void CaptureSection::addDivider() {
    static_cast<QVBoxLayout*>(layout())->addWidget(new Divider(this));
    ++dividers_;
}

void CaptureSection::refresh() {
    for (SettingsRow* row : rows_) row->refresh();
    QPalette tint = exposureSlider_->palette();
    tint.setColor(QPalette::Highlight, Palette::accent());
    exposureSlider_->setPalette(tint);
    const int tenths = static_cast<int>(std::lround(std::clamp(state_.exposureBias(), -2.0, 2.0) * 10));
    if (exposureSlider_->value() != tenths) exposureSlider_->setValue(tenths);
    exposureValue_->setText(exposureText(state_.exposureBias()));
}
