/*
 * Implements the camera state: setters that store a field and announce its change, the stepping of
 * the quick controls, and the texts and lit flags derived from the fields. toggle() and apply()
 * change fields only through the setters, so observers hear of those changes as of any other. A
 * mode change can reset the effect and the filter, so the mode has to be set before a filter that
 * should last. The setters do not check ranges or ids, which is why stepping and labels also
 * handle values outside their usual lists.
 */
#include "core/orlune_state.h"

#include "core/look_catalogue.h"
#include "core/profile.h"
#include "platform/system/observable_field.h"

#include <algorithm>
#include <cstdio>

namespace {

// The position of a style in the style table, which the style control steps through.
std::optional<std::size_t> styleIndex(const QString& id) {
    // PhotographicStyle::style() would not do here, since it answers an unknown id with the first
    // row. Returning nothing lets the caller tell "unknown" from "standard".
    const std::span<const PhotographicStyle> styles = PhotographicStyle::all();
    const auto found = std::find_if(styles.begin(), styles.end(), [&](const PhotographicStyle& style) { return style.id == id; });
    if (found == styles.end()) return std::nullopt;
    return static_cast<std::size_t>(found - styles.begin());
}

constexpr double kNightLow = 0.55;
constexpr double kNightHigh = 1.0;
// The border between LOW and HIGH, shared by toggle() and controlValue() so that the label and the
// next step agree. It has to stay above kNightLow and no higher than kNightHigh, or the cycle
// would not pass through both levels.
constexpr double kNightHighFrom = 0.8;
constexpr double kExposureStep = 0.5;
constexpr double kExposureLimit = 2.0;

}  // namespace

QString OrluneState::toRaw(Aspect aspect) {
    switch (aspect) {
    case Aspect::fourThree: return QStringLiteral("4:3");
    case Aspect::sixteenNine: return QStringLiteral("16:9");
    case Aspect::square: return QStringLiteral("1:1");
    }
    return {};
}

std::optional<OrluneState::Aspect> OrluneState::aspectFromRaw(const QString& raw) {
    // The text must match exactly, as in "16:9"; anything else gives nothing.
    for (const Aspect aspect : kAllAspects) {
        if (toRaw(aspect) == raw) return aspect;
    }
    return std::nullopt;
}

OrluneState::OrluneState(QObject* parent) : QObject(parent) {}

void OrluneState::setMode(CaptureMode mode) {
    // Setting the current mode again returns here, so it does not clear a chosen effect or filter.
    if (mode == mode_) return;
    // The mode is stored before the looks are cleared, so anyone told of the cleared effect or
    // filter already sees the new mode.
    setField(this, mode_, mode, &OrluneState::modeChanged);
    // Portrait and cinematic keep the current looks on entry. What counts is the mode being
    // entered: going from portrait to photo clears them, going from photo to portrait does not.
    if (mode == CaptureMode::portrait || mode == CaptureMode::cinematic) return;
    setEffectID(QStringLiteral("none"));
    setFilterID(QStringLiteral("none"));
}

void OrluneState::apply(const Profile& profile) {
    const Profile::Preferences& preferences = profile.preferences;
    // Must come before setFilterID. Moving from portrait to a profile with mode photo and filter
    // "mono" first clears the filter to "none" and then sets "mono"; in the other order "mono"
    // would be lost. The effect is not taken from the profile, so it changes here only through the
    // mode rule.
    setMode(captureModeFromRaw(preferences.lastMode).value_or(CaptureMode::photo));
    setGridEnabled(preferences.gridEnabled);
    setLevelEnabled(preferences.levelEnabled);
    setMirrorPreview(preferences.mirrorPreview);
    setMirrorCaptures(preferences.mirrorCaptures);
    setTimerSeconds(preferences.timerSeconds);
    setFilterID(preferences.filterID);
    setFormat(photoFormatFromRaw(preferences.format).value_or(PhotoFormat::jpeg));
}

void OrluneState::toggle(OrluneControl control) {
    switch (control) {
    // Flash has no field in this state, so a toggle changes nothing, and the control is neither
    // lit nor given a value.
    case OrluneControl::flash: return;
    case OrluneControl::depth: setDepthEnabled(!depthEnabled_); return;
    case OrluneControl::timer: {
        // The steps run 0, 3, 5, 7, 10, 15 and back to 0. A stored value outside the list, such as
        // 4, also goes to 0.
        const auto current = std::find(timerOptions.begin(), timerOptions.end(), timerSeconds_);
        const bool known = current != timerOptions.end();
        // The check of known comes first because advancing an end iterator is undefined.
        const bool last = known && std::next(current) == timerOptions.end();
        setTimerSeconds(known && !last ? *std::next(current) : timerOptions.front());
        return;
    }
    case OrluneControl::exposure:
        // From 0 the bias climbs by 0.5 to 2.0, jumps to -2.0 and climbs back to 0, nine values in
        // all. Multiples of 0.5 are exact in binary, so the cycle returns to exactly 0 and the
        // comparison with 0 holds.
        if (exposureBias_ == 0) setExposureBias(kExposureStep);
        else if (exposureBias_ >= kExposureLimit) setExposureBias(-kExposureLimit);
        else setExposureBias(exposureBias_ + kExposureStep);
        return;
    case OrluneControl::styles: {
        const std::optional<std::size_t> index = styleIndex(styleID_);
        const std::span<const PhotographicStyle> styles = PhotographicStyle::all();
        // The remainder wraps the last style to the first: "cool" at index 4 gives (4 + 1) % 5 =
        // 0, "standard". An unknown id starts at 0 instead of skipping past the first style.
        const std::size_t next = index ? (*index + 1) % styles.size() : 0;
        setStyleID(styles[next].id);
        return;
    }
    case OrluneControl::aspect: {
        const auto current = std::find(kAllAspects.begin(), kAllAspects.end(), aspect_);
        // No check for a missing aspect is needed while kAllAspects lists every enumerator; a new
        // aspect left out of it would make std::next step past the end. The order is 4:3, 16:9,
        // 1:1 and back to 4:3.
        const auto next = std::next(current) == kAllAspects.end() ? kAllAspects.begin() : std::next(current);
        setAspect(*next);
        return;
    }
    case OrluneControl::nightMode:
        // The cycle is 0, 0.55, 1.0 and back to 0. A strength set elsewhere joins it by range: 0.3
        // goes to 1.0, while 0.8 already counts as high and goes to 0.
        if (nightStrength_ == 0) setNightStrength(kNightLow);
        else if (nightStrength_ < kNightHighFrom) setNightStrength(kNightHigh);
        else setNightStrength(0);
        return;
    case OrluneControl::grid: setGridEnabled(!gridEnabled_); return;
    case OrluneControl::level: setLevelEnabled(!levelEnabled_); return;
    case OrluneControl::format:
        setFormat(format_ == PhotoFormat::heif ? PhotoFormat::jpeg : PhotoFormat::heif);
        return;
    case OrluneControl::burst: setBurstEnabled(!burstEnabled_); return;
    }
}

bool OrluneState::isControlActive(OrluneControl control) const {
    switch (control) {
    case OrluneControl::flash: return false;
    case OrluneControl::depth: return depthEnabled_;
    case OrluneControl::timer: return timerSeconds_ > 0;
    case OrluneControl::exposure: return exposureBias_ != 0;
    case OrluneControl::styles: return styleID_ != QLatin1String("standard");
    case OrluneControl::aspect: return aspect_ != Aspect::fourThree;
    case OrluneControl::nightMode: return nightStrength_ > 0;
    case OrluneControl::grid: return gridEnabled_;
    case OrluneControl::level: return levelEnabled_;
    // HEIF is the initial format, so this button is lit from the start, unlike the other controls.
    case OrluneControl::format: return format_ == PhotoFormat::heif;
    case OrluneControl::burst: return burstEnabled_;
    }
    return false;
}

std::optional<QString> OrluneState::controlValue(OrluneControl control) const {
    const QString off = QStringLiteral("OFF");
    switch (control) {
    case OrluneControl::flash:
    case OrluneControl::depth:
    case OrluneControl::grid:
    case OrluneControl::level: return std::nullopt;
    // Values below 1 read "OFF", in line with the lit flag, which needs more than 0; 3 reads "3s".
    case OrluneControl::timer: return timerSeconds_ < 1 ? off : QString::number(timerSeconds_) + QLatin1Char('s');
    case OrluneControl::exposure: return evLabel();
    // The lookup falls back to the first row, so an unknown style id still shows a name,
    // "Standard".
    case OrluneControl::styles: return PhotographicStyle::style(styleID_).name;
    case OrluneControl::aspect: return toRaw(aspect_);
    case OrluneControl::nightMode:
        if (nightStrength_ == 0) return off;
        return nightStrength_ < kNightHighFrom ? QStringLiteral("LOW") : QStringLiteral("HIGH");
    // The leading :: is required: the static toRaw(Aspect) of this class hides the free toRaw
    // functions in member scope.
    case OrluneControl::format: return ::toRaw(format_).toUpper();
    case OrluneControl::burst: return burstEnabled_ ? QStringLiteral("ON") : off;
    }
    return std::nullopt;
}

QString OrluneState::evLabel() const {
    // Handled apart because "%+.1f" would print "+0.0". Negative zero compares equal to 0 and also
    // reads "0.0".
    if (exposureBias_ == 0) return QStringLiteral("0.0");
    // The C library's rounding (2.25 reads +2.2), which Qt's own formatting does not share.
    std::array<char, 32> text{};
    // The size argument bounds the write, so an extremely large value is cut short but still ends
    // in a null character.
    std::snprintf(text.data(), text.size(), "%+.1f", exposureBias_);
    return QString::fromLatin1(text.data());
}

// The setters from here on pass their value on without clamping or checking it. The limits and
// lists used by toggle() govern its own steps only, not what a caller may assign.
void OrluneState::setZoom(double value) { setField(this, zoom_, value, &OrluneState::zoomChanged); }
void OrluneState::setIsRecording(bool value) { setField(this, isRecording_, value, &OrluneState::isRecordingChanged); }
void OrluneState::setIsPaused(bool value) { setField(this, isPaused_, value, &OrluneState::isPausedChanged); }
void OrluneState::setClusterExpanded(bool value) {
    setField(this, clusterExpanded_, value, &OrluneState::clusterExpandedChanged);
}
void OrluneState::setGridEnabled(bool value) { setField(this, gridEnabled_, value, &OrluneState::gridEnabledChanged); }
void OrluneState::setLevelEnabled(bool value) { setField(this, levelEnabled_, value, &OrluneState::levelEnabledChanged); }
void OrluneState::setBurstEnabled(bool value) { setField(this, burstEnabled_, value, &OrluneState::burstEnabledChanged); }
void OrluneState::setTimerSeconds(qint64 value) { setField(this, timerSeconds_, value, &OrluneState::timerSecondsChanged); }
void OrluneState::setNightStrength(double value) { setField(this, nightStrength_, value, &OrluneState::nightStrengthChanged); }
void OrluneState::setExposureBias(double value) { setField(this, exposureBias_, value, &OrluneState::exposureBiasChanged); }
void OrluneState::setFormat(PhotoFormat value) { setField(this, format_, value, &OrluneState::formatChanged); }
void OrluneState::setVideoFormat(const QString& value) {
    setField(this, videoFormat_, value, &OrluneState::videoFormatChanged);
}
void OrluneState::setAspect(Aspect value) { setField(this, aspect_, value, &OrluneState::aspectChanged); }
// Any text is accepted, as with the filter and effect ids; an id without a row is dealt with when
// it is looked up in its table.
void OrluneState::setStyleID(const QString& value) { setField(this, styleID_, value, &OrluneState::styleIDChanged); }
void OrluneState::setFilterID(const QString& value) { setField(this, filterID_, value, &OrluneState::filterIDChanged); }
void OrluneState::setEffectID(const QString& value) { setField(this, effectID_, value, &OrluneState::effectIDChanged); }
void OrluneState::setMirrorPreview(bool value) { setField(this, mirrorPreview_, value, &OrluneState::mirrorPreviewChanged); }
void OrluneState::setMirrorCaptures(bool value) { setField(this, mirrorCaptures_, value, &OrluneState::mirrorCapturesChanged); }
void OrluneState::setTimeLapseStride(qint64 value) {
    setField(this, timeLapseStride_, value, &OrluneState::timeLapseStrideChanged);
}
void OrluneState::setSloMoFactor(qint64 value) { setField(this, sloMoFactor_, value, &OrluneState::sloMoFactorChanged); }
void OrluneState::setPortraitBlur(float value) { setField(this, portraitBlur_, value, &OrluneState::portraitBlurChanged); }
void OrluneState::setDepthEnabled(bool value) { setField(this, depthEnabled_, value, &OrluneState::depthEnabledChanged); }
void OrluneState::setFocusPullSeconds(float value) {
    setField(this, focusPullSeconds_, value, &OrluneState::focusPullSecondsChanged);
}
// An empty optional and 0 are different values, so going from 0 seconds left to no countdown
// counts as a change.
void OrluneState::setCountdown(std::optional<qint64> value) {
    setField(this, countdown_, value, &OrluneState::countdownChanged);
}
void OrluneState::setTimerSounds(bool value) { setField(this, timerSounds_, value, &OrluneState::timerSoundsChanged); }
void OrluneState::setShutterSound(bool value) { setField(this, shutterSound_, value, &OrluneState::shutterSoundChanged); }
void OrluneState::setShowFaceGuide(bool value) { setField(this, showFaceGuide_, value, &OrluneState::showFaceGuideChanged); }
void OrluneState::setShutterFlash(bool value) { setField(this, shutterFlash_, value, &OrluneState::shutterFlashChanged); }
void OrluneState::setCapturePulse(bool value) { setField(this, capturePulse_, value, &OrluneState::capturePulseChanged); }
