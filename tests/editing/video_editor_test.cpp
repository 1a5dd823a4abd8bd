#include "support/media/movie_probe.h"
#include "support/media/test_clips.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TestClipsTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QTemporaryDir folder;
};

// The fixtures themselves: a copy is only as well checked as its source is marked.
TEST_F(TestClipsTest, EveryFrameNamesItselfAndTheSoundClicksWhereAsked) {
    struct Case {
        const char* name;
        TestClips::Spec spec;
    };
    TestClips::Spec plain;
    plain.seconds = 2;
    TestClips::Spec turned = plain;
    turned.size = QSize(240, 320);
    turned.rotation = 90;
    TestClips::Spec sound = plain;
    sound.audioChannels = 2;
    sound.audioRate = 44100;
    sound.clicks = {0.5, 1.25};
    TestClips::Spec aac = sound;
    aac.soundCodec = TestClips::Spec::SoundCodec::aac;
    aac.audioTracks = 2;
    const Case cases[] = {{"plain", plain}, {"turned", turned}, {"sound", sound}, {"aac", aac}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString file = path(QString::fromLatin1(test.name) + QStringLiteral(".mov"));
        ASSERT_TRUE(TestClips::make(file, test.spec));
        const auto frames = TestClips::decodeFrames(file);
        ASSERT_EQ(frames.size(), 60u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].code, std::optional<int>(int(i))) << i;
            EXPECT_NEAR(frames[i].seconds, i / 30.0, 0.002) << i;
        }
        EXPECT_EQ(TestClips::displayRotation(file).value_or(0), test.spec.rotation);
        const auto probe = MovieProbe::read(file);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->audioStreams, test.spec.audioChannels > 0 ? test.spec.audioTracks : 0);
        for (int track = 0; track < probe->audioStreams; ++track) {
            const auto clicks = TestClips::clickTimes(file, track);
            ASSERT_EQ(clicks.size(), test.spec.clicks.size());
            for (std::size_t i = 0; i < clicks.size(); ++i) EXPECT_NEAR(clicks[i], test.spec.clicks[i], 0.002);
        }
    }
}

}  // namespace
