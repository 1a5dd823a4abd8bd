/*
 * Lays out one column of camera settings rows, each bound to a model by a getter and a setter. A
 * control writes straight to its model; the model's change signal then runs refresh() over the
 * whole column, so a change made elsewhere reaches the rows by the same path. The static helpers
 * turn stored numbers into offered values and labels.
 */
#include "settings/capture_section.h"

#include "core/app_preferences.h"
#include "settings/settings_row.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

qint64 CaptureSection::burstOption(qint64 stored) {
    // The stored number can be anything, while the row offers fixed lengths: 40 stays 40, but 25
    // or 0 becomes 20.
    return std::ranges::find(kBurstOptions, stored) != kBurstOptions.end() ? stored : kDefaultBurst;
}

QString CaptureSection::timerLabel(qint64 seconds) {
    return seconds == 0 ? QStringLiteral("OFF") : QStringLiteral("%1s").arg(seconds);
}

QString CaptureSection::exposureText(double bias) {
    char text[32];
    // The + flag signs zero and positive values as well: 0 gives "+0.0 EV", 1.25 stops are cut to
    // one decimal, and -0.3 gives "-0.3 EV". snprintf never writes past the buffer, whatever the
    // value.
    std::snprintf(text, sizeof text, "%+.1f EV", bias);
    return QString::fromLatin1(text);
}

CaptureSection::CaptureSection(OrluneState& state, AppPreferences& preferences, QWidget* parent)
    : QWidget(parent), state_(state), preferences_(preferences) {
    setObjectName(QStringLiteral("captureSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A divider goes in ahead of each row but the first, so the nine rows below get eight dividers
    // and none trails at the end.
    const auto add = [this, layout](SettingsRow* row) {
        if (!rows_.isEmpty()) {
            layout->addWidget(SettingsRow::divider(this));
            ++dividers_;
        }
        rows_.append(row);
        layout->addWidget(row);
    };
    OrluneState* s = &state_;
    add(SettingsRow::toggle(tr("Grid"), tr("Rule-of-thirds overlay"),
                            {[s] { return s->gridEnabled(); }, [s](const bool& on) { s->setGridEnabled(on); }}, this));
    add(SettingsRow::toggle(tr("Level"), tr("Centre alignment guide"),
                            {[s] { return s->levelEnabled(); }, [s](const bool& on) { s->setLevelEnabled(on); }},
                            this));
    add(SettingsRow::segmentedChoice<PhotoFormat>(
        tr("Format"), {[s] { return s->format(); }, [s](const PhotoFormat& format) { s->setFormat(format); }},
        {{PhotoFormat::heif, QStringLiteral("heif")}, {PhotoFormat::jpeg, QStringLiteral("jpeg")}}, this));
    // Built from the full list of aspects, so one added there gains a segment here without a
    // change.
    std::vector<std::pair<OrluneState::Aspect, QString>> aspects;
    for (const OrluneState::Aspect aspect : OrluneState::kAllAspects)
        aspects.emplace_back(aspect, OrluneState::toRaw(aspect));
    add(SettingsRow::segmentedChoice<OrluneState::Aspect>(
        tr("Aspect"),
        {[s] { return s->aspect(); }, [s](const OrluneState::Aspect& aspect) { s->setAspect(aspect); }}, aspects,
        this));
    add(SettingsRow::segmentedInt(
        tr("Timer"), {[s] { return s->timerSeconds(); }, [s](const qint64& seconds) { s->setTimerSeconds(seconds); }},
        {kTimerOptions.begin(), kTimerOptions.end()}, &CaptureSection::timerLabel, this));
    AppPreferences* p = &preferences_;
    // The burst passes through burstOption() both ways. A stored 25 shows as 20, yet reading
    // writes nothing back, so 25 stays stored until a length is chosen.
    add(SettingsRow::segmentedInt(
        tr("Burst frames"),
        {[p] { return burstOption(p->burstLimitRaw()); },
         [p](const qint64& frames) { p->setBurstLimitRaw(burstOption(frames)); }},
        {kBurstOptions.begin(), kBurstOptions.end()}, [](qint64 frames) { return QString::number(frames); }, this));

    // From -2 to +2 in steps of 0.1 the range has 41 positions.
    add(SettingsRow::slider(
        tr("Exposure"), {[s] { return s->exposureBias(); }, [s](const double& bias) { s->setExposureBias(bias); }},
        -kMaxExposure, kMaxExposure, kExposureStep, &CaptureSection::exposureText, this));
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

// The title must match the one the constructor gave that row: row() answers null for an unknown
// title, and the result is used directly.
QSlider* CaptureSection::exposureSlider() const { return row(tr("Exposure"))->sliderControl(); }

// Titles are compared as shown, so a caller passes the translated text; the first match wins.
SettingsRow* CaptureSection::row(const QString& title) const {
    for (SettingsRow* row : rows_) {
        if (row->title() == title) return row;
    }
    return nullptr;
}

void CaptureSection::refresh() {
    for (SettingsRow* row : rows_) row->refresh();
}
