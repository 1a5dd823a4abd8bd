// The install row against the real installer: pressed after a failure, it
// starts a new run that asks the package server for the archive once.
// Needs the installer's download; built once that has landed.
#include "settings/general_section.h"
#include "settings/settings_row.h"
#include "settings_tab_rig.h"
#include "support/net/loopback_http_server.h"

#include <QAbstractButton>

namespace {

class AboutInstallTest : public SettingsTabRig {};

TEST_F(AboutInstallTest, AFailedInstallPressedAgainAsksForTheArchiveOnce) {
    LoopbackHttpServer packages;
    ScriptedReply archive;
    archive.hold = true;  // the run stays on its download while the test looks
    packages.setDefaultReply(archive);
    models_.updates.setAvailable(UpdateCheck::Release{
        QStringLiteral("2.1.0"), QStringLiteral("Notes"), packages.url(QStringLiteral("/releases/2.1.0")),
        packages.url(QStringLiteral("/tamsel-2.1.0.tar.gz")), packages.url(QStringLiteral("/tamsel-2.1.0.tar.gz.sig"))});
    models_.updates.setInstall(UpdateInstallState::failed(QStringLiteral("x")));
    screen(SettingsTab::about);
    auto* general = find<GeneralSection>(QStringLiteral("generalSection"));
    EXPECT_EQ(general->installRow()->title(), QStringLiteral("Install failed \u2014 x"));

    QTest::mouseClick(general->installRow()->rowButton(), Qt::LeftButton);
    ASSERT_TRUE(packages.waitForRequests(1));
    qsizetype archives = 0;
    for (const RecordedRequest& request : packages.requests())
        if (request.target() == "/tamsel-2.1.0.tar.gz") ++archives;
    EXPECT_EQ(archives, 1);
    EXPECT_EQ(general->installRow()->title(), QStringLiteral("Downloading\u2026"));
    // A press while it downloads starts nothing.
    QTest::mouseClick(general->installRow()->rowButton(), Qt::LeftButton);
    EXPECT_EQ(general->installRow()->title(), QStringLiteral("Downloading…"));
    models_.updates.cancelInstall();
    packages.release();
}

}  // namespace
