/*
 * Checks the camera state object by driving it through its setters, apply() and toggle(), then
 * reading it back through its getters. A profile enters through apply(), which sets the mode and
 * then copies the preferences, so the rule that a mode change may clear filter and effect runs
 * before the profile's own filter is stored. Taps enter through toggle(), and controlValue() and
 * isControlActive() report the text and the lit state that follow. The last tests pin the fixed
 * ids, titles and symbols of the controls. Tests and table rows start from fresh states, so steps
 * build on each other only within one tap sequence.
 */
#include "core/orlune_state.h"
#include "core/profile.h"
#include "notify_spies.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The values differ from those of a fresh state, so a preference that apply() fails to copy shows
// up as a failed check. Grid and level are on instead of off, both mirror flags are swapped, and
// the format is png instead of heif.
Profile profileWith(const QString& lastMode, const QString& filterID) {
    Profile profile;
    // Designated initializers have to follow the declaration order of the fields, so reordering
    // Profile::Preferences means reordering this list too.
    profile.preferences = Profile::Preferences{.lastMode = lastMode,
                                               .gridEnabled = true,
                                               .levelEnabled = true,
                                               .mirrorPreview = false,
                                               .mirrorCaptures = true,
                                               .timerSeconds = 4,
                                               .filterID = filterID,
                                               .format = QStringLiteral("png")};
    return profile;
}

// These defaults are also the starting point of the tap sequences below, which expect HEIF, 4:3
// and the standard style before any change is made.
TEST(OrluneStateTest, StartsAtTheInitialValues) {
    const OrluneState state;
    EXPECT_EQ(state.mode(), CaptureMode::photo);
    EXPECT_EQ(state.zoom(), 1.0);
    EXPECT_EQ(state.format(), PhotoFormat::heif);
    EXPECT_EQ(state.videoFormat(), QStringLiteral("mov"));
    EXPECT_EQ(state.aspect(), OrluneState::Aspect::fourThree);
    EXPECT_EQ(state.styleID(), QStringLiteral("standard"));
    EXPECT_EQ(state.filterID(), QStringLiteral("none"));
    EXPECT_EQ(state.effectID(), QStringLiteral("none"));
    EXPECT_TRUE(state.mirrorPreview());
    EXPECT_FALSE(state.mirrorCaptures());
    EXPECT_EQ(state.timeLapseStride(), 15);
    EXPECT_EQ(state.sloMoFactor(), 4);
    // 1.2 has no exact binary form, so this comparison allows a few units of rounding, while 1.0
    // above can be compared exactly.
    EXPECT_FLOAT_EQ(state.focusPullSeconds(), 1.2F);
    EXPECT_EQ(state.countdown(), std::nullopt);
    EXPECT_TRUE(state.timerSounds());
    EXPECT_FALSE(state.shutterSound());
}

// Photo to photo keeps the looks because the mode does not change, and portrait and cinematic keep
// them as targets. The last row shows that moving from one plain mode to another clears them as
// well.
TEST(OrluneStateModeRuleTest, LooksAreClearedOnlyWhenLeavingForAPlainMode) {
    const struct {
        CaptureMode from;
        CaptureMode to;
        bool looksKept;
    } cases[] = {
        {CaptureMode::photo, CaptureMode::photo, true},      {CaptureMode::photo, CaptureMode::portrait, true},
        {CaptureMode::photo, CaptureMode::cinematic, true},  {CaptureMode::portrait, CaptureMode::video, false},
        {CaptureMode::video, CaptureMode::timeLapse, false},
    };
    for (const auto& row : cases) {
        OrluneState state;
        // The starting mode is set before the looks. In the other order, entering video would
        // already have cleared them and the last row would prove nothing about the second change.
        state.setMode(row.from);
        state.setFilterID(QStringLiteral("mono"));
        state.setEffectID(QStringLiteral("comic"));
        state.setMode(row.to);
        const QString filter = row.looksKept ? QStringLiteral("mono") : QStringLiteral("none");
        const QString effect = row.looksKept ? QStringLiteral("comic") : QStringLiteral("none");
        EXPECT_EQ(state.filterID(), filter) << toRaw(row.from).toStdString() << "→" << toRaw(row.to).toStdString();
        EXPECT_EQ(state.effectID(), effect) << toRaw(row.from).toStdString() << "→" << toRaw(row.to).toStdString();
    }
}

TEST(OrluneStateApplyTest, CopiesTheProfilesPreferencesAfterTheModeRule) {
    OrluneState state;
    // The profile built above sets no effect, so the none expected later can only come from the
    // change of mode.
    state.setEffectID(QStringLiteral("comic"));
    state.apply(profileWith(QStringLiteral("video"), QStringLiteral("vivid")));
    EXPECT_EQ(state.mode(), CaptureMode::video);
    EXPECT_EQ(state.effectID(), QStringLiteral("none"));
    EXPECT_EQ(state.filterID(), QStringLiteral("vivid")) << "the profile's filter survives the mode change";
    EXPECT_TRUE(state.gridEnabled());
    EXPECT_TRUE(state.levelEnabled());
    EXPECT_FALSE(state.mirrorPreview());
    EXPECT_TRUE(state.mirrorCaptures());
    EXPECT_EQ(state.timerSeconds(), 4) << "copied without validation";
    EXPECT_EQ(state.format(), PhotoFormat::png);
}

TEST(OrluneStateApplyTest, AnUnknownModeBecomesPhoto) {
    OrluneState state;
    // Starting in portrait makes the fallback visible. From a fresh state, which is already in
    // photo, ignoring the unknown text would give the same mode.
    state.setMode(CaptureMode::portrait);
    state.setEffectID(QStringLiteral("comic"));
    state.apply(profileWith(QStringLiteral("hyperlapse"), QStringLiteral("none")));
    EXPECT_EQ(state.mode(), CaptureMode::photo);
    EXPECT_EQ(state.effectID(), QStringLiteral("none"));
}

TEST(OrluneStateApplyTest, TheStoredFormatTextBecomesAPhotoFormatAndAnUnknownOneJpeg) {
    // Matching is exact, so upper-case HEIF counts as unknown. The fallback is jpeg although a
    // fresh state holds heif, which tells a real fallback apart from leaving the old format in
    // place.
    const struct {
        const char* stored;
        PhotoFormat read;
    } table[] = {
        {"heif", PhotoFormat::heif}, {"png", PhotoFormat::png},   {"jpeg", PhotoFormat::jpeg},
        {"webp", PhotoFormat::jpeg}, {"HEIF", PhotoFormat::jpeg}, {"", PhotoFormat::jpeg},
    };
    for (const auto& row : table) {
        OrluneState state;
        Profile profile = profileWith(QStringLiteral("photo"), QStringLiteral("none"));
        profile.preferences.format = QString::fromLatin1(row.stored);
        state.apply(profile);
        EXPECT_EQ(state.format(), row.read) << '"' << row.stored << '"';
    }
}

// Steps a control from a starting state and records the value texts on the way.
struct StepCase {
    const char* name;
    OrluneControl control;
    // Runs once on a fresh state before the first check; an empty lambda keeps the initial values.
    std::function<void(OrluneState&)> start;
    std::vector<std::pair<const char*, bool>> shownThenLit;  // before the first tap, then after each tap
};

// Exposure moves in steps of 0.5 and wraps from +2.0 to -2.0, so nine taps lead from 0.0 back to
// 0.0. The wrap depends on the value before the tap: 1.75 is below 2.0 and still steps to 2.25,
// and only the next tap goes to -2.0. Both 1.75 and 2.25 lie exactly between two one-decimal texts
// and are shown with the even digit, as +1.8 and +2.2.
TEST(OrluneStateControlTest, StepsShowValuesAndLight) {
    // A value outside a control's cycle goes to the first entry on the next tap: a timer of 4
    // becomes OFF, not 5s. An unknown style is shown as Standard but is lit, so the light does not
    // follow from the text; one tap stores the real standard style and turns it off. For the
    // format, the light marks HEIF alone, which is why PNG and JPEG are unlit.
    const std::vector<StepCase> cases = {
        {"exposure from 0", OrluneControl::exposure, [](OrluneState&) {},
         {{"0.0", false}, {"+0.5", true}, {"+1.0", true}, {"+1.5", true}, {"+2.0", true}, {"-2.0", true},
          {"-1.5", true}, {"-1.0", true}, {"-0.5", true}, {"0.0", false}}},
        {"exposure off the grid", OrluneControl::exposure, [](OrluneState& s) { s.setExposureBias(1.75); },
         {{"+1.8", true}, {"+2.2", true}, {"-2.0", true}}},
        {"timer from a profile", OrluneControl::timer, [](OrluneState& s) { s.setTimerSeconds(4); },
         {{"4s", true}, {"OFF", false}}},
        {"timer", OrluneControl::timer, [](OrluneState&) {},
         {{"OFF", false}, {"3s", true}, {"5s", true}, {"7s", true}, {"10s", true}, {"15s", true}, {"OFF", false}}},
        {"night mode", OrluneControl::nightMode, [](OrluneState&) {},
         {{"OFF", false}, {"LOW", true}, {"HIGH", true}, {"OFF", false}}},
        {"format from a profile", OrluneControl::format, [](OrluneState& s) { s.setFormat(PhotoFormat::png); },
         {{"PNG", false}, {"HEIF", true}, {"JPEG", false}, {"HEIF", true}}},
        {"styles", OrluneControl::styles, [](OrluneState&) {},
         {{"Standard", false}, {"Rich Contrast", true}, {"Vibrant", true}, {"Warm", true}, {"Cool", true},
          {"Standard", false}}},
        {"unknown style", OrluneControl::styles, [](OrluneState& s) { s.setStyleID(QStringLiteral("sepia")); },
         {{"Standard", true}, {"Standard", false}}},
        {"aspect", OrluneControl::aspect, [](OrluneState&) {},
         {{"4:3", false}, {"16:9", true}, {"1:1", true}, {"4:3", false}}},
        {"burst", OrluneControl::burst, [](OrluneState&) {}, {{"OFF", false}, {"ON", true}, {"OFF", false}}},
    };
    for (const StepCase& row : cases) {
        OrluneState state;
        row.start(state);
        for (std::size_t step = 0; step < row.shownThenLit.size(); ++step) {
            // Step 0 checks the starting state without a tap, so a row with n entries makes n - 1
            // taps.
            if (step > 0) state.toggle(row.control);
            const auto& [shown, lit] = row.shownThenLit[step];
            // Comparing two optionals lets a control without a value fail the check instead of
            // being dereferenced.
            EXPECT_EQ(state.controlValue(row.control), std::optional(QString::fromUtf8(shown)))
                << row.name << ", after " << step << " tap(s)";
            EXPECT_EQ(state.isControlActive(row.control), lit) << row.name << ", after " << step << " tap(s)";
        }
    }
}

// The labels are rounded to one decimal, so the stored numbers are checked here as well.
TEST(OrluneStateControlTest, ExposureStepsExactly) {
    OrluneState state;
    state.setExposureBias(1.75);
    state.toggle(OrluneControl::exposure);
    EXPECT_DOUBLE_EQ(state.exposureBias(), 2.25);
    state.toggle(OrluneControl::exposure);
    EXPECT_DOUBLE_EQ(state.exposureBias(), -2.0);
    EXPECT_EQ(state.evLabel(), QStringLiteral("-2.0"));
}

// A switch control answers with no value at all, which differs from the OFF text of timer, night
// mode and burst.
TEST(OrluneStateControlTest, SwitchControlsInvertAndShowNoValue) {
    const struct {
        OrluneControl control;
        bool (OrluneState::*read)() const;
    } cases[] = {{OrluneControl::depth, &OrluneState::depthEnabled},
                 {OrluneControl::grid, &OrluneState::gridEnabled},
                 {OrluneControl::level, &OrluneState::levelEnabled}};
    for (const auto& row : cases) {
        OrluneState state;
        EXPECT_EQ(state.controlValue(row.control), std::nullopt);
        EXPECT_FALSE(state.isControlActive(row.control));
        state.toggle(row.control);
        // The inner parentheses are required, because a call binds more tightly than the member
        // pointer operator.
        EXPECT_TRUE((state.*row.read)());
        EXPECT_TRUE(state.isControlActive(row.control));
        state.toggle(row.control);
        EXPECT_FALSE((state.*row.read)());
    }
}

TEST(OrluneStateControlTest, FlashDoesNothing) {
    OrluneState state;
    // Created before the tap, so that a notice sent by toggle() would be counted.
    const NotifySpies notices(state);
    state.toggle(OrluneControl::flash);
    EXPECT_EQ(notices.total(), 0);
    EXPECT_FALSE(state.isControlActive(OrluneControl::flash));
    EXPECT_EQ(state.controlValue(OrluneControl::flash), std::nullopt);
}

TEST(OrluneStateControlTest, AspectRawValuesRoundTrip) {
    for (const OrluneState::Aspect aspect : OrluneState::kAllAspects)
        EXPECT_EQ(OrluneState::aspectFromRaw(OrluneState::toRaw(aspect)), aspect);
    EXPECT_EQ(OrluneState::aspectFromRaw(QStringLiteral("3:2")), std::nullopt);
}

TEST(OrluneControlTest, IdsTitlesAndSymbolsInLayoutOrder) {
    const struct {
        OrluneControl control;
        const char* raw;
        const char* title;
        const char* symbol;
    } table[] = {
        {OrluneControl::flash, "flash", "FLASH", "bolt.slash.fill"},
        {OrluneControl::depth, "depth", "DEPTH", "f.cursive"},
        {OrluneControl::timer, "timer", "TIMER", "timer"},
        {OrluneControl::exposure, "exposure", "EXPOSURE", "plus.circle"},
        {OrluneControl::styles, "styles", "STYLES", "circle.dotted.circle"},
        {OrluneControl::aspect, "aspect", "ASPECT", "aspectratio"},
        {OrluneControl::nightMode, "nightMode", "NIGHT MODE", "moon.fill"},
        {OrluneControl::grid, "grid", "GRID", "grid"},
        {OrluneControl::level, "level", "LEVEL", "level"},
        {OrluneControl::format, "format", "FORMAT", "doc.badge.gearshape"},
        {OrluneControl::burst, "burst", "BURST", "square.stack.3d.down.right"},
    };
    // Stops the test on a length mismatch, since the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(std::size(table), kAllOrluneControls.size());
    for (std::size_t index = 0; index < std::size(table); ++index) {
        const auto& row = table[index];
        EXPECT_EQ(kAllOrluneControls[index], row.control) << row.raw;
        EXPECT_EQ(toRaw(row.control), QString::fromLatin1(row.raw));
        // This calls the free function title(), while row.title is the expected text. Ids and
        // titles are separate: nightMode is shown as NIGHT MODE.
        EXPECT_EQ(title(row.control), QString::fromLatin1(row.title));
        EXPECT_EQ(symbol(row.control), QString::fromLatin1(row.symbol));
        EXPECT_EQ(orluneControlFromRaw(QString::fromLatin1(row.raw)), row.control) << row.raw;
    }
}

// Ids must match exactly, including case and spaces, and a title is not accepted in place of an
// id.
TEST(OrluneControlTest, UnknownIdsGiveNone) {
    for (const char* text : {"Flash", "night mode", "nightmode", "NIGHT MODE", "flash ", "shutter", ""})
        EXPECT_EQ(orluneControlFromRaw(QString::fromLatin1(text)), std::nullopt) << '"' << text << '"';
}

}  // namespace
