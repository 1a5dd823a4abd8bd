/*
 * Runs the updater from an offered release to its end state against local servers, test-signed
 * packages and a throwaway install. A run fetches the signature, then the package, verifies it,
 * and ends as ready with a swap armed, as manual with the verified package kept, or as failed with
 * nothing kept. Tests therefore check the state together with what is left on disk: the install
 * tree, its parent folder, the updates folder and the log. Replies and hooks must be in place
 * before downloadAndInstall() is called, and most results arrive asynchronously, so they are
 * awaited by polling.
 */
#include "core/app_preferences.h"
#include "endless_body_server.h"
#include "platform/files/xdg_paths.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"
#include "support/updates/install_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

using Kind = UpdateInstallState::Kind;
using Type = TestEntry::Type;

// Both texts are compared word for word with the installer's messages, so a change of wording
// there has to be made here too.
const QString kUnverified = QStringLiteral("The download could not be verified, so it was deleted.");
const QString kNoPackage = QStringLiteral("This release has no package for this computer.");

// Hidden and System are included so that dot files, dangling links and pipes left behind are
// listed too. Without them a folder with such leftovers would pass as empty.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The architecture this binary was built for, which can differ from that of the machine it runs
// on.
QString architecture() { return QSysInfo::buildCpuArchitecture(); }

TEST(SelfUpdate, ASignedReleaseIsSwappedInOnceTheAppIsGoneAndStartsItself) {
    InstallRig rig;
    rig.offer();
    rig.updates.downloadAndInstall();
    ASSERT_TRUE(rig.waitFor(Kind::ready)) << rig.updates.install().message().toStdString();

    // The whole sequence is compared, so an extra progress step, a repeated state or a skipped
    // verification would fail here.
    EXPECT_EQ(rig.states(), (QList{UpdateInstallState::downloading(0), UpdateInstallState::verifying(),
                                   UpdateInstallState::ready()}));
    EXPECT_EQ(rig.server.requestCount(), 3) << "the signature, then the package through a redirect";
    ASSERT_TRUE(rig.updates.downloadStore().has_value());
    EXPECT_TRUE(rig.updates.downloadStore()->endsWith(QStringLiteral("/Tamsel-2.0-linux-%1.tar.gz").arg(architecture())));
    // Polled, so the clean-up may finish after the state has already turned to ready.
    EXPECT_TRUE(spinUntil([&] { return entriesOf(rig.updatesFolder()).isEmpty(); }));
    ASSERT_NE(rig.holder(), nullptr);
    // The swap waits while the application (the holder) lives.
    EXPECT_TRUE(spinUntil([&] { return rig.logLines().size() == 1; }));
    // One line means the swap has started and is waiting. A second line within this time would
    // mean it went on while the holder was still alive.
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(300), [&] { return rig.logLines().size() > 1; }));

    // The end of this process is what the waiting swap watches for, and everything after this line
    // depends on it.
    rig.holder()->kill();
    // With an empty log the index is -1, for which value() returns an empty string, so the polling
    // simply goes on.
    ASSERT_TRUE(spinUntil([&] { return rig.logLines().value(rig.logLines().size() - 1).startsWith(u"relaunch"); },
                          std::chrono::seconds(10)))
        << rig.logLines().join(u'\n').toStdString();
    // The staging path is not known beforehand, so it is read back from the first log line. That
    // line is thus checked for its shape and target, while the other two are checked in full.
    EXPECT_EQ(rig.logLines(), (QStringList{QStringLiteral("swap: started, target=%1 staged=%2")
                                               .arg(rig.root(), rig.logLines().value(0).section(QStringLiteral("staged="), 1)),
                                           QStringLiteral("swap: app exited, replacing"),
                                           QStringLiteral("relaunch: app is back (attempt 1)")}));
    // The install must be alone in its parent folder again, with neither the staged copy nor the
    // replaced one left beside it.
    EXPECT_TRUE(spinUntil([&] { return entriesOf(rig.parent()) == QStringList{QStringLiteral("Orlune")}; }))
        << entriesOf(rig.parent()).join(u' ').toStdString();
    // The space after the number keeps a version such as 2.0.1 from matching.
    EXPECT_TRUE(rig.markerWritten().startsWith("2.0 ")) << rig.markerWritten().toStdString();
    // The target is reported as an absolute path, so this shows both that the link survived
    // packing and swapping and that it leads into the final install, not into the staging folder.
    EXPECT_EQ(QFileInfo(rig.root() + QStringLiteral("/share/current")).symLinkTarget(),
              rig.root() + QStringLiteral("/share/readme.txt"));
    QFile logFile(rig.logPath());
    // Qt reports the rights of the owner and of the current user separately, so both pairs are
    // masked out. Any bit that remains, such as group read in mode 0640, fails the check.
    EXPECT_EQ(logFile.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
}

// Signed packages a careful packer never makes: refused, the install
// untouched and nothing started.
TEST(SelfUpdate, ABadPackageChangesNothing) {
    // The list is taken by value, so each case changes its own copy. A path that matches no entry
    // leaves the list as it was.
    const auto replacing = [](QList<TestEntry> entries, const QByteArray& path, const TestEntry& entry) {
        for (TestEntry& existing : entries) {
            if (existing.path == path) existing = entry;
        }
        return entries;
    };
    const auto with = [](QList<TestEntry> entries, const TestEntry& entry) {
        entries.append(entry);
        return entries;
    };
    const auto manifest = [](const QString& version, const QString& arch, const QString& executable) {
        return QStringLiteral(R"({"name":"Orlune","version":"%1","arch":"%2","executable":"%3"})")
            .arg(version, arch, executable)
            .toUtf8();
    };
    struct Case {
        const char* name;
        // Takes the entries of a good install and returns them with one thing made wrong.
        std::function<QList<TestEntry>(const QList<TestEntry>&)> change;
        Kind result;
    };
    const QByteArray escape = "/etc/orlune-staging-escape";
    // The results fall into two groups. A manifest that names an older version, another
    // architecture or a program outside the install ends as failed, and the download is deleted.
    // Forbidden entries, a missing manifest or a missing program end as manual, and the package
    // stays.
    const Case cases[] = {
        {"dot-dot", [&](auto e) { return with(e, {"Orlune/../x", Type::file, "x"}); }, Kind::manual},
        {"absolute", [&](auto e) { return with(e, {escape, Type::file, "x"}); }, Kind::manual},
        {"link to /", [&](auto e) { return with(e, {"Orlune/root", Type::link, "/"}); }, Kind::manual},
        {"link up", [&](auto e) { return with(e, {"Orlune/share/up", Type::link, "../../x"}); }, Kind::manual},
        {"hard link", [&](auto e) { return with(e, {"Orlune/bin/again", Type::hardLink, "Orlune/bin/orlune"}); },
         Kind::manual},
        {"fifo", [&](auto e) { return with(e, {"Orlune/pipe", Type::fifo, {}, 0644}); }, Kind::manual},
        {"setuid", [&](auto e) { return with(e, {"Orlune/bin/root-shell", Type::file, "x", 04755}); }, Kind::manual},
        {"two tops", [&](auto e) { return with(e, {"Other/x", Type::file, "x"}); }, Kind::manual},
        {"through a link", [&](auto e) { return with(with(e, {"Orlune/l", Type::link, "share"}), {"Orlune/l/y", Type::file, "y"}); },
         Kind::manual},
        {"link up through a link", [&](auto e) {
             // Read as plain text, here/.. comes back to the top folder and looks harmless.
             // Followed on disk, here is the top folder itself, so the .. after it leads to the
             // folder above. A check on the text alone would let this through.
             return with(with(e, {"Orlune/here", Type::link, "."}), {"Orlune/up", Type::link, "here/.."});
         }, Kind::manual},
        {"older version", [&](auto e) {
             // The offer is for 2.0 and the signature is valid, so the manifest's 1.9 is the only
             // thing that gives the package away.
             return replacing(e, "Orlune/orlune-install.json",
                              {"Orlune/orlune-install.json", Type::file, manifest("1.9", architecture(), "bin/orlune")});
         }, Kind::failed},
        {"other arch", [&](auto e) {
             return replacing(e, "Orlune/orlune-install.json",
                              {"Orlune/orlune-install.json", Type::file, manifest("2.0", "sparc", "bin/orlune")});
         }, Kind::failed},
        {"program outside", [&](auto e) {
             return replacing(e, "Orlune/orlune-install.json",
                              {"Orlune/orlune-install.json", Type::file, manifest("2.0", architecture(), "../bin/orlune")});
         }, Kind::failed},
        {"program missing", [&](auto e) {
             // Every value in this manifest is acceptable in itself, but the archive holds no such
             // file, which gives manual where the cases above give failed.
             return replacing(e, "Orlune/orlune-install.json",
                              {"Orlune/orlune-install.json", Type::file, manifest("2.0", architecture(), "bin/gone")});
         }, Kind::manual},
        {"no manifest", [&](auto e) {
             e.removeIf([](const TestEntry& entry) { return entry.path == "Orlune/orlune-install.json"; });
             return e;
         }, Kind::manual},
    };
    for (const Case& c : cases) {
        InstallRig rig;
        const QByteArray before = TestPackage::treeHash(rig.root());
        // The change is made before packing and the result is signed afterwards, so the signature
        // matches and the refusal has to come from the contents.
        const QByteArray package = TestPackage::pack(c.change(TestPackage::install(rig.release(), architecture(), rig.marker())));
        rig.offer(package, TestPackage::sign(package));
        rig.updates.downloadAndInstall();
        ASSERT_TRUE(rig.waitFor(c.result)) << c.name << ": " << int(rig.updates.install().kind());

        EXPECT_EQ(TestPackage::treeHash(rig.root()), before) << c.name;
        // The staging folder would appear beside the install, so an unchanged parent shows that it
        // was removed or never made.
        EXPECT_EQ(entriesOf(rig.parent()), QStringList{QStringLiteral("Orlune")}) << c.name;
        EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(escape))) << c.name;
        EXPECT_EQ(rig.holder(), nullptr) << c.name << ": a swap was armed";
        EXPECT_FALSE(QFileInfo::exists(rig.logPath())) << c.name;
        if (c.result == Kind::failed) {
            EXPECT_EQ(rig.updates.install().message(), kUnverified) << c.name;
            EXPECT_EQ(entriesOf(rig.updatesFolder()), QStringList()) << c.name;
        } else {
            // Verified, so kept for the user to install by hand.
            ASSERT_TRUE(rig.updates.downloadStore().has_value()) << c.name;
            EXPECT_TRUE(QFileInfo::exists(*rig.updates.downloadStore())) << c.name;
        }
    }
}

// Each case serves a package and signature that do not belong together. All must end with the same
// message, an empty updates folder and no stored path, so nothing unverified is offered to the
// user.
TEST(SelfUpdate, ADownloadThatIsNotTheSignedPackageIsDeleted) {
    struct Case {
        const char* name;
        std::function<std::pair<QByteArray, QByteArray>(QByteArray)> serve;
    };
    const Case cases[] = {
        {"flipped byte", [](QByteArray package) {
             // The signature has to be made before the byte is flipped. Signed afterwards, the
             // changed package would verify.
             const QByteArray signature = TestPackage::sign(package);
             package[package.size() / 2] = char(package.at(package.size() / 2) ^ 1);
             return std::pair(package, signature);
         }},
        {"another key", [](QByteArray package) { return std::pair(package, TestPackage::signWithAnotherKey(package)); }},
        {"short signature", [](QByteArray package) { return std::pair(package, TestPackage::sign(package).left(63)); }},
    };
    for (const Case& c : cases) {
        InstallRig rig;
        const QByteArray before = TestPackage::treeHash(rig.root());
        const auto [package, signature] = c.serve(rig.releasePackage());
        rig.offer(package, signature);
        rig.updates.downloadAndInstall();
        ASSERT_TRUE(rig.waitFor(Kind::failed)) << c.name;
        EXPECT_EQ(rig.updates.install().message(), kUnverified) << c.name;
        EXPECT_EQ(entriesOf(rig.updatesFolder()), QStringList()) << c.name;
        EXPECT_EQ(rig.updates.downloadStore(), std::nullopt) << c.name;
        EXPECT_EQ(TestPackage::treeHash(rig.root()), before) << c.name;
        EXPECT_EQ(rig.holder(), nullptr) << c.name;
    }
}

TEST(SelfUpdate, ADownloadThatFailsLeavesNoPartAndNothingToInstallAsksNothing) {
    InstallRig rig;
    // Replies are served in the order they are queued: the first answers the signature request,
    // the second the package request. The signature's content does not matter, since no package
    // arrives to be checked against it.
    rig.server.enqueue(ScriptedReply{200, {}, TestPackage::sign("x")});
    rig.server.enqueue(ScriptedReply{404, {}, "not here"});
    rig.offer(rig.releasePackage(), std::nullopt);
    // The offer carries no signature, so a copy of the release is given an address on the test
    // server and set again. Without it the run would stop before its first request, as the second
    // half of this test shows.
    UpdateRelease release = *rig.updates.available();
    release.signature = rig.server.url(QStringLiteral("/x.sig"));
    rig.updates.setAvailable(release);
    rig.updates.downloadAndInstall();
    ASSERT_TRUE(rig.waitFor(Kind::failed));
    // The 404 belongs to the second reply, so this text also shows that the run got past the
    // signature.
    EXPECT_EQ(rig.updates.install().message(), QStringLiteral("The download failed (HTTP 404)."));
    EXPECT_EQ(entriesOf(rig.updatesFolder()), QStringList());

    // A release without a signature offers no package.
    const qsizetype asked = rig.server.requestCount();
    // The refusal comes before any network use: the state is read straight after the call, and the
    // request count has not moved.
    rig.offer(rig.releasePackage(), std::nullopt);
    rig.updates.downloadAndInstall();
    EXPECT_EQ(rig.updates.install(), UpdateInstallState::failed(kNoPackage));
    EXPECT_EQ(rig.server.requestCount(), asked);
}

// A package answer past the size limit is given up part way, whether it says
// so up front (against the real limit, 1 GiB) or only grows past the limit
// (a small one, set for the test): nothing is kept.
TEST(SelfUpdate, ADownloadLargerThanTheLimitIsGivenUp) {
    struct Case {
        const char* name;
        // The length stated in the reply, or none when the server just keeps sending.
        std::optional<qint64> announced;
        qint64 limit;  // 0: the installer's own
    };
    // The first case announces 1,073,741,825 bytes, one more than 1 GiB, so the stated length
    // alone must end it. The second states no length, so the limit of 1,048,576 bytes can only be
    // noticed by counting what arrives.
    const Case cases[] = {
        {"announced past the limit", (qint64(1) << 30) + 1, 0},
        {"growing past the limit", std::nullopt, qint64(1) << 20},
    };
    for (const Case& c : cases) {
        AppPreferences preferences([] { return ColorScheme::light; });
        FakeDesktopNotifications notifications;
        LoopbackHttpServer signatures;
        // The signature is fetched first and has to succeed, or the run would never reach the
        // oversized package.
        signatures.enqueue(ScriptedReply{200, {}, TestPackage::sign("x")});
        EndlessBodyServer packages(c.announced);
        UpdateCheck::Hooks hooks;
        hooks.installer.publicKey = TestPackage::publicKey();
        hooks.installer.mostPackageBytes = c.limit;
        UpdateCheck updates(preferences, notifications, hooks);
        updates.setAvailable(UpdateRelease{QStringLiteral("2.0"), {}, signatures.url(),
                                           packages.url(QStringLiteral("/p.tar.gz")),
                                           signatures.url(QStringLiteral("/p.tar.gz.sig"))});
        updates.downloadAndInstall();
        ASSERT_TRUE(spinUntil([&] { return updates.install().kind() == Kind::failed; }, std::chrono::seconds(60)))
            << c.name;
        EXPECT_EQ(updates.install().message(), QStringLiteral("Could not download: The download is larger than expected."))
            << c.name;
        // A failed state alone could leave the transfer running, so the server must also see the
        // connection close.
        EXPECT_TRUE(spinUntil([&] { return packages.hungUp(); })) << c.name;
        EXPECT_LT(packages.bytesSent(), qint64(1) << 30) << c.name;
        EXPECT_EQ(entriesOf(XdgPaths::appData() + QStringLiteral("/Updates")), QStringList()) << c.name;
        EXPECT_EQ(updates.downloadStore(), std::nullopt) << c.name;
    }
}

// The state is read directly after the call without waiting, so the refusal must be immediate, and
// the server must not have been asked even for the signature.
TEST(SelfUpdate, ABuildWithoutAKeyDownloadsNothing) {
    AppPreferences preferences([] { return ColorScheme::light; });
    FakeDesktopNotifications notifications;
    UpdateCheck::Hooks hooks;
    hooks.installer.publicKey = QByteArray();
    UpdateCheck updates(preferences, notifications, hooks);
    LoopbackHttpServer server;
    updates.setAvailable(UpdateRelease{QStringLiteral("2.0"), {}, server.url(), server.url(QStringLiteral("/p.tar.gz")),
                                       server.url(QStringLiteral("/p.tar.gz.sig"))});
    updates.downloadAndInstall();
    EXPECT_EQ(updates.install(),
              UpdateInstallState::failed(QStringLiteral(
                  "This build cannot check downloaded updates. Get the new version from its release page.")));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(SelfUpdate, AnInstallThatCannotReplaceItselfKeepsTheVerifiedPackage) {
    InstallRig rig;
    // The manifest is removed before the hash is taken, so the comparison below is with the
    // install as the updater finds it.
    QFile::remove(rig.root() + QStringLiteral("/orlune-install.json"));
    const QByteArray before = TestPackage::treeHash(rig.root());
    rig.offer();
    rig.updates.downloadAndInstall();
    ASSERT_TRUE(rig.waitFor(Kind::manual));
    ASSERT_TRUE(rig.updates.downloadStore().has_value());
    EXPECT_TRUE(QFileInfo::exists(*rig.updates.downloadStore()));
    // The signature is kept next to the package under the same name plus .sig, so the two stay
    // together for an install by hand.
    EXPECT_TRUE(QFileInfo::exists(*rig.updates.downloadStore() + QStringLiteral(".sig")));
    EXPECT_EQ(TestPackage::treeHash(rig.root()), before);
    EXPECT_EQ(entriesOf(rig.parent()), QStringList{QStringLiteral("Orlune")});
    EXPECT_EQ(rig.holder(), nullptr);
}

TEST(SelfUpdate, OneRunAtATimeAndCancelReallyStops) {
    InstallRig rig;
    // The held reply keeps the run in its downloading state until release() is called, which gives
    // the second call and the cancel a run to act on.
    rig.server.enqueue(ScriptedReply{200, {}, "held", std::chrono::milliseconds(0), /*hold=*/true});
    rig.offer(rig.releasePackage(), std::nullopt);
    UpdateRelease release = *rig.updates.available();
    release.signature = rig.server.url(QStringLiteral("/held.sig"));
    rig.updates.setAvailable(release);
    rig.updates.downloadAndInstall();
    // Waiting for the first request fixes the count at one, so a second request below can only
    // come from a second run.
    ASSERT_TRUE(rig.server.waitForRequests(1));
    EXPECT_EQ(rig.updates.install(), UpdateInstallState::downloading(0));

    rig.updates.downloadAndInstall();  // during the run: nothing new
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(200), [&] { return rig.server.requestCount() > 1; }));

    rig.updates.cancelInstall();
    EXPECT_EQ(rig.updates.install(), UpdateInstallState::idle());
    EXPECT_EQ(entriesOf(rig.updatesFolder()), QStringList());
    // Counted before the held reply is let go: if the cancelled run were still listening, the late
    // answer would add a state.
    const qsizetype statesAtCancel = rig.states().size();
    rig.server.release();
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(300), [&] { return rig.states().size() > statesAtCancel; }));

    // A new run succeeds; in ready, another asks for nothing.
    rig.offer();
    rig.updates.downloadAndInstall();
    ASSERT_TRUE(rig.waitFor(Kind::ready)) << rig.updates.install().message().toStdString();
    const qsizetype asked = rig.server.requestCount();
    rig.updates.downloadAndInstall();
    // Cancelling ends a download but does not undo ready, where the swap is already waiting for
    // the application to exit.
    rig.updates.cancelInstall();
    EXPECT_EQ(rig.updates.install(), UpdateInstallState::ready()) << "an armed swap stays armed";
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(200), [&] { return rig.server.requestCount() > asked; }));
}

TEST(SelfUpdate, RelaunchQuitsThroughItsHookOnce) {
    AppPreferences preferences([] { return ColorScheme::light; });
    FakeDesktopNotifications notifications;
    int quits = 0;
    UpdateCheck::Hooks hooks;
    // Counting here takes the place of quitting, so the test process lives on to make the second
    // call.
    hooks.quit = [&] { ++quits; };
    UpdateCheck updates(preferences, notifications, hooks);
    updates.relaunch();
    updates.relaunch();
    EXPECT_EQ(quits, 1);
}

}  // namespace
