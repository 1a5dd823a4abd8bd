// A choice whose stored text names none reads as its default, which is what
// is drawn, and as none for the pickers. Writing a choice over such a text
// is announced once, even the default, whose value read stays the same: the
// pickers light it on that signal.
#include "core/app_preferences.h"
#include "support/hand_edited_setting.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

struct Case {
    const char* key;
    std::function<bool(const AppPreferences&)> namesNone;  // the picker's reading is none
    std::function<bool(const AppPreferences&)> readsDefault;
    std::function<void(AppPreferences&)> writeDefault;
    // Counts the setting's announcements in `count`.
    std::function<void(AppPreferences&, int& count)> listen;
};

template <typename Choice>
Case choice(const char* key, std::optional<Choice> (AppPreferences::*stored)() const,
            Choice (AppPreferences::*read)() const, void (AppPreferences::*write)(Choice), Choice fallback,
            void (AppPreferences::*changed)(Choice)) {
    return {key, [stored](const AppPreferences& p) { return !(p.*stored)().has_value(); },
            [read, fallback](const AppPreferences& p) { return (p.*read)() == fallback; },
            [write, fallback](AppPreferences& p) { (p.*write)(fallback); },
            [changed](AppPreferences& p, int& count) { QObject::connect(&p, changed, &p, [&count] { ++count; }); }};
}

TEST(UnknownChoiceSignals, TheDefaultWrittenOverATextNamingNoneIsAnnouncedOnce) {
    using P = AppPreferences;
    const Case cases[] = {
        choice(PreferenceKeys::appearance, &P::storedAppearance, &P::appearance, &P::setAppearance,
               Appearance::system, &P::appearanceChanged),
        choice(PreferenceKeys::backdrop, &P::storedBackdrop, &P::backdrop, &P::setBackdrop, Backdrop::plain,
               &P::backdropChanged),
        choice(PreferenceKeys::accentChoice, &P::storedAccentChoice, &P::accentChoice, &P::setAccentChoice,
               AccentChoice::orlune, &P::accentChoiceChanged),
        choice(PreferenceKeys::runnerTint, &P::storedRunnerTint, &P::runnerTint, &P::setRunnerTint,
               RunnerTint::system, &P::runnerTintChanged),
        choice(PreferenceKeys::selectedIcon, &P::storedSelectedIcon, &P::selectedIcon, &P::setSelectedIcon,
               AppIcon::midnight, &P::selectedIconChanged),
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.key);
        AppPreferences store([] { return ColorScheme::light; });
        EXPECT_FALSE(row.namesNone(store)) << "nothing stored is the default, lit";
        editSettingByHand(QLatin1String(row.key), QStringLiteral("zebra"));
        EXPECT_TRUE(row.namesNone(store));
        EXPECT_TRUE(row.readsDefault(store)) << "what is drawn";
        int changes = 0;
        row.listen(store, changes);
        row.writeDefault(store);
        EXPECT_FALSE(row.namesNone(store));
        EXPECT_EQ(changes, 1);
        row.writeDefault(store);
        EXPECT_EQ(changes, 1) << "the same text again is no change";
        // A value that is not text reads as the default, lit.
        editSettingByHand(QLatin1String(row.key), 3);
        EXPECT_FALSE(row.namesNone(store));
    }
}

}  // namespace
