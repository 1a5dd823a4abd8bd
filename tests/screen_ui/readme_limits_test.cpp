// The README's "What it does not do on Linux" says which desktops tidying
// works on and where the user's own scripts lie; it says what the code does.
#include "platform/files/xdg_paths.h"
#include "screen_ui/desktop_hygiene.h"
#include "support/fakes/fake_process_runner.h"
#include "support/spin_until.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The section, its lines joined by spaces.
QString limitsSection() {
    QFile readme(QStringLiteral(ORLUNE_README));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("## What it does not do on Linux"));
    if (start < 0) return {};
    // The section runs to the next second-level heading; a "### " heading does not match, since
    // the pattern wants a space after two signs. With no heading after it, the length -1 takes the
    // rest of the file.
    const qsizetype end = text.indexOf(QStringLiteral("\n## "), start + 1);
    return text.mid(start, end < 0 ? -1 : end - start).simplified();
}

TEST(ReadmeLimits, TheDesktopsNamedForTidyingAreTheOnesItWorksOn) {
    const QString section = limitsSection();
    // limitsSection() gives an empty string both for an unreadable file and for a missing heading,
    // so either one stops the test here.
    ASSERT_FALSE(section.isEmpty());
    // The sentence may wrap in the README: simplified() has turned line breaks and runs of spaces
    // into single spaces.
    EXPECT_TRUE(section.contains(QStringLiteral("\"Hide desktop icons\" works only on Xfce, MATE and Cinnamon")));
    using Icons = DesktopHygiene::IconBackend;
    EXPECT_NE(DesktopHygiene::iconBackendFor("XFCE"), Icons::none);
    EXPECT_NE(DesktopHygiene::iconBackendFor("MATE"), Icons::none);
    EXPECT_NE(DesktopHygiene::iconBackendFor("X-Cinnamon"), Icons::none);
    EXPECT_EQ(DesktopHygiene::iconBackendFor("ubuntu:GNOME"), Icons::none);
    EXPECT_EQ(DesktopHygiene::iconBackendFor("KDE"), Icons::none);

    EXPECT_TRUE(section.contains(QStringLiteral("turns on Do Not Disturb only on GNOME and Xfce")));
    using Quiet = DesktopHygiene::QuietBackend;
    EXPECT_EQ(DesktopHygiene::quietBackendFor("ubuntu:GNOME"), Quiet::gnome);
    EXPECT_EQ(DesktopHygiene::quietBackendFor("XFCE"), Quiet::xfce);
    EXPECT_EQ(DesktopHygiene::quietBackendFor("KDE"), Quiet::userScripts);
    EXPECT_EQ(DesktopHygiene::quietBackendFor("MATE"), Quiet::userScripts);
}

TEST(ReadmeLimits, TheScriptsAreRunFromWhereTheReadmeSays) {
    const QString section = limitsSection();
    const QString on = QStringLiteral("~/.config/Tamsel/Orlune Do Not Disturb On");
    const QString off = QStringLiteral("~/.config/Tamsel/Orlune Do Not Disturb Off");
    ASSERT_TRUE(section.contains(u'`' + on + u'`'));
    ASSERT_TRUE(section.contains(u'`' + off + u'`'));
    // ~/.config stands for the configuration folder, here the test's own.
    const auto path = [](const QString& written) { return XdgPaths::configHome() + written.mid(9); };

    FakeProcessRunner runner;
    // path() drops the nine characters of "~/.config", so "~/.config/Tamsel/..." becomes
    // configHome() followed by "/Tamsel/...".
    runner.trusted = QSet<QString>{path(on), path(off)};
    // A state file left by an earlier run must not reach the object built next.
    QFile::remove(DesktopHygiene::defaultStateFile());
    // "KDE" selects the userScripts backend, as the test above checks, so silencing and restoring
    // run the two scripts.
    DesktopHygiene hygiene(runner, DesktopHygiene::defaultStateFile(), "KDE");
    hygiene.silenceNotifications();
    hygiene.restoreAll();
    ASSERT_TRUE(spinUntil([&hygiene] { return !hygiene.isBusy(); }));
    // The order counts: restoreAll() is called without waiting for the first script, and On must
    // still come before Off.
    EXPECT_EQ(runner.take(), (std::vector<QString>{path(on), path(off)}));
}

}  // namespace
