// The About tab's install row against the real installer: pressed after a
// failure it starts a new run, which asks for the signature first and then
// for the package, once; pressed again while that downloads, it starts
// nothing.
#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "settings/general_section.h"
#include "settings/settings_row.h"
#include "support/quiet_period.h"
#include "support/updates/install_rig.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Requests for the package where the release's address redirects to.
qsizetype packageDownloads(const LoopbackHttpServer& server) {
    const QList<RecordedRequest> requests = server.requests();
    return std::ranges::count_if(requests, [](const RecordedRequest& request) {
        return request.target().startsWith("/assets/") && request.target().endsWith(".tar.gz");
    });
}

TEST(AboutInstall, AFailedInstallPressedAgainFetchesThePackageOnce) {
    const ScopedTimeScale instant(0);
    AppPreferences preferences([] { return ColorScheme::light; });
    InstallRig rig(QStringLiteral("1.0"), QStringLiteral("2.1.0"));
    rig.offerHeld();  // the run stays on its package download while the test looks
    rig.updates.setInstall(UpdateInstallState::failed(QStringLiteral("x")));
    GeneralSection general(preferences, rig.updates);
    general.resize(640, 600);
    general.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&general));
    EXPECT_EQ(general.installRow()->title(), QStringLiteral("Install failed \u2014 x"));

    QTest::mouseClick(general.installRow()->rowButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.server.waitForRequests(3)) << "the signature, a redirect, the package";
    EXPECT_TRUE(rig.server.requests().front().target().endsWith(".tar.gz.sig"));
    EXPECT_EQ(packageDownloads(rig.server), 1);
    EXPECT_EQ(general.installRow()->title(), QStringLiteral("Downloading\u2026"));

    QTest::mouseClick(general.installRow()->rowButton(), Qt::LeftButton);
    EXPECT_EQ(general.installRow()->title(), QStringLiteral("Downloading\u2026"));
    EXPECT_TRUE(nothingHappensWithin(300ms, [&] { return rig.server.requestCount() > 3; }));
    rig.updates.cancelInstall();
    rig.server.release();
}

}  // namespace
