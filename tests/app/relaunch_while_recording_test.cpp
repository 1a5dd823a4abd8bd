// "Install and Relaunch" while the screen is being recorded: the relaunch
// ends the application through its orderly quit, so the movie is finished
// and published before the process goes, and only then, the application's
// lock freed, does the armed swap replace the install.
#include "screen_quit_fixture.h"
#include "support/media/movie_probe.h"
#include "support/updates/install_rig.h"
#include "unfinished_recordings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class RelaunchWhileRecordingTest : public ScreenQuitFixture {
protected:
    QStringList movies() const {
        return QDir(screenFolder_.path()).entryList({QStringLiteral("Orlune-*.mov")}, QDir::Files);
    }
};

TEST_F(RelaunchWhileRecordingTest, TheMovieIsPublishedBeforeTheSwap) {
    // The relaunch quits as the application does, through the orderly quit.
    InstallRig rig(QStringLiteral("1.0"), QStringLiteral("2.0"), [this] { quit_->request(); });
    QStringList moviesAtExit;
    QStringList swapLogAtExit;
    int exits = 0;
    quit_ = std::make_unique<OrderlyQuit>(*coordinator, *fakes_.recorder,
                                          OrderlyQuit::Hooks{[&] {
                                                                 // The process ends here: its lock goes with it.
                                                                 ++exits;
                                                                 moviesAtExit = movies();
                                                                 swapLogAtExit = rig.logLines();
                                                                 rig.holder()->kill();
                                                             },
                                                             {},
                                                             {}});
    rig.offer();
    rig.updates.downloadAndInstall();
    ASSERT_TRUE(rig.waitFor(UpdateInstallState::Kind::ready)) << rig.updates.install().message().toStdString();
    ASSERT_NE(rig.holder(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return rig.logLines().size() == 1; })) << "the swap waits for the application";

    recordTheScreen(60);
    rig.updates.relaunch();
    ASSERT_TRUE(spinUntil([&] { return exits > 0; }, 20s));
    EXPECT_FALSE(fakes_.recorder->isRecording());
    EXPECT_TRUE(UnfinishedRecordings::partsIn(screenFolder_.path()).isEmpty());
    ASSERT_EQ(moviesAtExit.size(), 1) << "the movie was not published before the application ended";
    const auto movie = MovieProbe::read(QDir(screenFolder_.path()).filePath(moviesAtExit.front()));
    ASSERT_TRUE(movie) << "ffprobe cannot read " << moviesAtExit.front().toStdString();
    EXPECT_EQ(movie->videoCodec, QStringLiteral("h264"));
    EXPECT_GE(movie->videoSeconds, 1.5);
    EXPECT_EQ(swapLogAtExit.size(), 1) << swapLogAtExit.join(u'\n').toStdString();

    ASSERT_TRUE(spinUntil([&] { return rig.logLines().value(rig.logLines().size() - 1).startsWith(u"relaunch"); }, 10s))
        << rig.logLines().join(u'\n').toStdString();
    EXPECT_EQ(rig.logLines().mid(1), (QStringList{QStringLiteral("swap: app exited, replacing"),
                                                  QStringLiteral("relaunch: app is back (attempt 1)")}));
    EXPECT_TRUE(rig.markerWritten().startsWith("2.0 ")) << rig.markerWritten().toStdString();
    EXPECT_EQ(movies(), moviesAtExit);
    EXPECT_EQ(exits, 1);
}

}  // namespace
