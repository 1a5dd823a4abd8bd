// The grid, the level and the face guide are still on after a restart,
// whoever switched them on.
#include "app/camera_choices_keeper.h"
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// One launch of the application, as far as these choices go: its settings,
// its profiles read from disk, a fresh camera state and the keeper.
struct Launch {
    explicit Launch(const QString& folder) : profiles(folder), keeper(state, profiles, preferences) {
        // What the window does when it first opens.
        if (const auto& profile = profiles.current()) state.apply(*profile);
    }

    AppPreferences preferences{[] { return ColorScheme::light; }};
    OrluneState state;
    ProfileStore profiles;
    CameraChoicesKeeper keeper;
};

TEST(CameraChoicesKeeper, OverlaysChosenAnywhereAreOnAgainAfterARestart) {
    const struct {
        const char* what;
        std::function<void(OrluneState&)> choose;
        bool grid, level, faces;
    } cases[]{
        {"grid from the camera's control", [](OrluneState& s) { s.toggle(OrluneControl::grid); }, true, false, false},
        {"level from the settings", [](OrluneState& s) { s.setLevelEnabled(true); }, false, true, false},
        {"face guide from the settings", [](OrluneState& s) { s.setShowFaceGuide(true); }, false, false, true},
        {"all three", [](OrluneState& s) {
             s.setGridEnabled(true);
             s.setLevelEnabled(true);
             s.setShowFaceGuide(true);
         }, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        AppPreferences([] { return ColorScheme::light; }).setShowFaceGuide(false);
        {
            Launch first(folder.path());
            c.choose(first.state);
        }
        Launch second(folder.path());
        EXPECT_EQ(second.state.gridEnabled(), c.grid);
        EXPECT_EQ(second.state.levelEnabled(), c.level);
        EXPECT_EQ(second.state.showFaceGuide(), c.faces);

        // Switched off again, they stay off.
        second.state.setGridEnabled(false);
        second.state.setLevelEnabled(false);
        second.state.setShowFaceGuide(false);
        Launch third(folder.path());
        EXPECT_FALSE(third.state.gridEnabled());
        EXPECT_FALSE(third.state.levelEnabled());
        EXPECT_FALSE(third.state.showFaceGuide());
    }
}

// The self-timer is kept in the profile: the one chosen before a restart
// is the one after it, from wherever it was set.
TEST(CameraChoicesKeeper, TheSelfTimerComesBackAfterARestart) {
    const struct {
        const char* what;
        std::function<void(OrluneState&)> choose;
        qint64 seconds;
    } cases[]{
        {"the camera's control, twice", [](OrluneState& s) { s.toggle(OrluneControl::timer); s.toggle(OrluneControl::timer); }, 5},
        {"the Timer menu", [](OrluneState& s) { s.setTimerSeconds(15); }, 15},
        {"off again", [](OrluneState& s) { s.setTimerSeconds(10); s.setTimerSeconds(0); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        {
            Launch first(folder.path());
            c.choose(first.state);
        }
        Launch second(folder.path());
        EXPECT_EQ(second.state.timerSeconds(), c.seconds);
        ASSERT_TRUE(second.profiles.current());
        EXPECT_EQ(second.profiles.current()->preferences.timerSeconds, c.seconds);
    }
}

}  // namespace
