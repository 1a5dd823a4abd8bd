/*
 * Checks the change signals of OrluneState with one table that has a row per published field. A
 * generic test runs each row against a new state, with spies on all notify signals, so that it
 * sees both the expected notice and stray ones. A second test walks the meta-object and fails when
 * a property has no row, which keeps the table complete. The last test covers the mode change,
 * where one setter may clear other fields and the order of the notices counts.
 */
#include "core/orlune_state.h"
#include "notify_spies.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// One published field: its change signal, an assignment of a value other
// than the initial one, and the assignment of the value it holds.
struct FieldCase {
    QMetaMethod signal;
    // Both assignments take the state as an argument and hold none themselves, so a row can be
    // applied to any new object.
    std::function<void(OrluneState&)> change;
    std::function<void(OrluneState&)> assignHeld;
    // Whether a signal argument is the value the field holds.
    std::function<bool(const OrluneState&, const QVariant&)> isHeld;
};

// Builds a row from the getter, the setter and the signal as member pointers. The value passed as
// other must differ from the field's initial one, or change would do nothing and the row would
// fail.
template <typename Read, typename Write, typename Signal, typename Value>
FieldCase field(Read read, Write write, Signal signal, Value other) {
    return {QMetaMethod::fromSignal(signal), [write, other](OrluneState& state) { (state.*write)(other); },
            [read, write](OrluneState& state) { (state.*write)((state.*read)()); },
            [read](const OrluneState& state, const QVariant& argument) {
                using Held = std::decay_t<decltype((state.*read)())>;
                // The argument is compared with what the getter returns now, not with the value
                // assigned, so the check is that notice and field agree. Held drops references and
                // const, because a variant is read as a plain value type.
                return argument.value<Held>() == (state.*read)();
            }};
}

std::vector<FieldCase> fieldCases() {
    using S = OrluneState;
    // The values are chosen against the initial ones: mirrorPreview and timerSounds start as true,
    // so their rows assign false.
    return {
        field(&S::mode, &S::setMode, &S::modeChanged, CaptureMode::video),
        field(&S::zoom, &S::setZoom, &S::zoomChanged, 2.0),
        field(&S::isRecording, &S::setIsRecording, &S::isRecordingChanged, true),
        field(&S::isPaused, &S::setIsPaused, &S::isPausedChanged, true),
        field(&S::clusterExpanded, &S::setClusterExpanded, &S::clusterExpandedChanged, true),
        field(&S::gridEnabled, &S::setGridEnabled, &S::gridEnabledChanged, true),
        field(&S::levelEnabled, &S::setLevelEnabled, &S::levelEnabledChanged, true),
        field(&S::burstEnabled, &S::setBurstEnabled, &S::burstEnabledChanged, true),
        field(&S::timerSeconds, &S::setTimerSeconds, &S::timerSecondsChanged, qint64{3}),
        field(&S::nightStrength, &S::setNightStrength, &S::nightStrengthChanged, 0.55),
        field(&S::exposureBias, &S::setExposureBias, &S::exposureBiasChanged, -0.5),
        field(&S::format, &S::setFormat, &S::formatChanged, PhotoFormat::jpeg),
        field(&S::videoFormat, &S::setVideoFormat, &S::videoFormatChanged, QStringLiteral("mp4")),
        field(&S::aspect, &S::setAspect, &S::aspectChanged, S::Aspect::square),
        field(&S::styleID, &S::setStyleID, &S::styleIDChanged, QStringLiteral("vibrant")),
        field(&S::filterID, &S::setFilterID, &S::filterIDChanged, QStringLiteral("mono")),
        field(&S::effectID, &S::setEffectID, &S::effectIDChanged, QStringLiteral("comic")),
        field(&S::mirrorPreview, &S::setMirrorPreview, &S::mirrorPreviewChanged, false),
        field(&S::mirrorCaptures, &S::setMirrorCaptures, &S::mirrorCapturesChanged, true),
        field(&S::timeLapseStride, &S::setTimeLapseStride, &S::timeLapseStrideChanged, qint64{30}),
        field(&S::sloMoFactor, &S::setSloMoFactor, &S::sloMoFactorChanged, qint64{8}),
        field(&S::portraitBlur, &S::setPortraitBlur, &S::portraitBlurChanged, 0.5F),
        field(&S::depthEnabled, &S::setDepthEnabled, &S::depthEnabledChanged, true),
        field(&S::focusPullSeconds, &S::setFocusPullSeconds, &S::focusPullSecondsChanged, 2.5F),
        field(&S::countdown, &S::setCountdown, &S::countdownChanged, std::optional<qint64>(3)),
        field(&S::timerSounds, &S::setTimerSounds, &S::timerSoundsChanged, false),
        field(&S::shutterSound, &S::setShutterSound, &S::shutterSoundChanged, true),
        field(&S::showFaceGuide, &S::setShowFaceGuide, &S::showFaceGuideChanged, true),
        field(&S::shutterFlash, &S::setShutterFlash, &S::shutterFlashChanged, true),
        field(&S::capturePulse, &S::setCapturePulse, &S::capturePulseChanged, true),
    };
}

TEST(OrluneStateSignals, EachFieldAnnouncesARealChangeOnceWithTheNewValueAndAnEqualValueNever) {
    for (const FieldCase& row : fieldCases()) {
        const std::string name = row.signal.name().toStdString();
        OrluneState state;
        // Attached before the first assignment, so that no notice is missed.
        const NotifySpies notices(state);
        const QSignalSpy* own = notices.of(row.signal);
        ASSERT_NE(own, nullptr) << name << " notifies no property";

        // Writes back what the field holds from the start. A setter that signals without comparing
        // is caught here.
        row.assignHeld(state);
        EXPECT_EQ(notices.total(), 0) << name << ": the initial value assigned again";

        row.change(state);
        ASSERT_EQ(own->size(), 1) << name;
        EXPECT_TRUE(row.isHeld(state, own->at(0).at(0))) << name << " carries another value than the field holds";
        // On a new state no look is set, so even the change of mode has nothing to clear and must
        // stay the single notice.
        EXPECT_EQ(notices.othersEmitted(row.signal), QStringList()) << name;

        row.assignHeld(state);
        // Assigns the same new value a second time, now equal to the held one, so the total has to
        // stay at one.
        row.change(state);
        EXPECT_EQ(notices.total(), 1) << name << ": the changed value assigned again";
    }
}

TEST(OrluneStateSignals, EveryPropertyNotifiesThroughASignalOfItsOwnThatTheTableCovers) {
    std::set<int> covered;
    for (const FieldCase& row : fieldCases()) covered.insert(row.signal.methodIndex());
    std::set<int> seen;
    const QMetaObject& meta = OrluneState::staticMetaObject;
    // Starting at the offset leaves out inherited properties, such as objectName from QObject,
    // which have no row.
    for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index) {
        const QMetaProperty property = meta.property(index);
        ASSERT_TRUE(property.hasNotifySignal()) << property.name();
        const int notify = property.notifySignalIndex();
        // Inserting fails when the index is already in the set, which means that an earlier
        // property uses the same signal.
        EXPECT_TRUE(seen.insert(notify).second) << property.name() << " shares its notify signal";
        EXPECT_TRUE(covered.count(notify)) << property.name() << " has no row";
    }
}

TEST(OrluneStateSignals, TheModeRuleAnnouncesTheModeThenEachLookItClears) {
    // From portrait with a filter and an effect set, video clears both looks, cinematic keeps
    // them, and portrait again is no change at all. The lists are compared in order: listeners
    // hear of the new mode first, then of the effect, then of the filter.
    const struct {
        CaptureMode to;
        std::vector<std::string> announced;
    } cases[] = {
        {CaptureMode::video, {"mode", "effect", "filter"}},
        {CaptureMode::cinematic, {"mode"}},
        {CaptureMode::portrait, {}},
    };
    for (const auto& row : cases) {
        OrluneState state;
        state.setMode(CaptureMode::portrait);
        state.setFilterID(QStringLiteral("mono"));
        state.setEffectID(QStringLiteral("comic"));
        // The handlers are connected after the setup above, so its own notices stay out of the
        // list.
        std::vector<std::string> announced;
        QObject::connect(&state, &OrluneState::modeChanged, [&] { announced.emplace_back("mode"); });
        QObject::connect(&state, &OrluneState::effectIDChanged, [&] { announced.emplace_back("effect"); });
        QObject::connect(&state, &OrluneState::filterIDChanged, [&] { announced.emplace_back("filter"); });
        state.setMode(row.to);
        EXPECT_EQ(announced, row.announced) << toRaw(row.to).toStdString();
    }
}

}  // namespace
