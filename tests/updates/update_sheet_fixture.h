#pragma once

#include "core/app_preferences.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "updates/update_check.h"

#include <gtest/gtest.h>

// A checker offering version 2.0 while 1.0 runs; the sheets under test are
// made over it with its release. Its installer is the one this build has.
class UpdateSheetFixture : public ::testing::Test {
protected:
    static UpdateRelease release(const QString& version) {
        return {version, QStringLiteral("## Changes\n- Faster shutter.\n- A quieter fan."), {}, {}, {}};
    }

    void SetUp() override { updates.setAvailable(offered); }

    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeDesktopNotifications notifications;
    UpdateCheck updates{preferences, notifications,
                        UpdateCheck::Hooks{{}, {}, [] { return QStringLiteral("1.0"); }, {}}};
    UpdateRelease offered = release(QStringLiteral("2.0"));
};
