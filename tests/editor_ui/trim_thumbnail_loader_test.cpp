/*
 * Runs TrimThumbnailLoader against small movies made on the spot, whose pictures carry a code that
 * TrimClipFiles::code reads back as a frame number. The first tests call the static frames
 * function directly and compare codes and sizes, so a wrong frame, a wrong turn or a missing
 * picture shows up as a plain difference. The last two go through load and the loaded signal,
 * where an event loop has to run before an answer can be seen.
 */
#include "editing/trim_thumbnail_loader.h"
#include "support/spin_until.h"
#include "trim_clip_files.h"

#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Keeps one entry for each picture, in order. A picture whose code cannot be read stays in the
// list as an empty optional, so it fails the comparison instead of shortening the list.
std::vector<std::optional<int>> codes(const std::vector<QImage>& frames) {
    std::vector<std::optional<int>> read;
    for (const QImage& frame : frames) read.push_back(TrimClipFiles::code(frame));
    return read;
}

class TrimThumbnailLoaderTest : public ::testing::Test {
protected:
    // Each test gets a new fixture object and so its own folder, which is removed with its files
    // when the fixture goes.
    QTemporaryDir dir_;
};

TEST_F(TrimThumbnailLoaderTest, TakesTheFrameOnScreenAtEachTwelfth) {
    struct Case {
        double frameRate;
        double seconds;
    };
    for (const Case& c : {Case{30, 2.4}, Case{25, 2.0}}) {
        SCOPED_TRACE(c.frameRate);
        TestClips::Plan shape;
        shape.frameRate = c.frameRate;
        shape.seconds = c.seconds;
        const QString path = TrimClipFiles::make(dir_, QStringLiteral("clip-%1.mov").arg(c.frameRate), shape);
        ASSERT_FALSE(path.isEmpty());
        const std::vector<QImage> frames = TrimThumbnailLoader::frames(path);
        ASSERT_EQ(frames.size(), 12U);
        std::vector<std::optional<int>> expected;
        // At 30 frames a second, 2.4 s make 72 frames, so the twelfths fall on 0, 6, 12 and so on
        // up to 66. At 25 a second, 2 s make 50, and the second twelfth is 4.17, which floors to
        // 4. The 1e-9 keeps a product that rounding left just under a whole number from flooring
        // one frame too low.
        for (int i = 0; i < 12; ++i) {
            // The last frame shown at or before s·i/12.
            expected.emplace_back(static_cast<int>(std::floor(c.frameRate * c.seconds * i / 12 + 1e-9)));
        }
        EXPECT_EQ(codes(frames), expected);
        for (const QImage& frame : frames) EXPECT_EQ(frame.size(), QSize(160, 120));
    }
}

TEST_F(TrimThumbnailLoaderTest, TurnsFramesUprightByTheDisplayMatrix) {
    TestClips::Plan shape;
    shape.size = QSize(240, 320);
    shape.rotation = 90;
    const QString path = TrimClipFiles::make(dir_, QStringLiteral("portrait.mov"), shape);
    ASSERT_FALSE(path.isEmpty());
    const std::vector<QImage> frames = TrimThumbnailLoader::frames(path);
    ASSERT_EQ(frames.size(), 12U);
    // The division is between integers and drops the fraction: i = 3 gives 90 / 12 = 7, and i = 11
    // gives 27.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].size(), QSize(120, 160));
        // The code reads only with its red corner at the top left.
        EXPECT_EQ(TrimClipFiles::code(frames[i]), static_cast<int>(i * 30 / 12));
    }
}

TEST_F(TrimThumbnailLoaderTest, LeavesOutFramesThatCannotBeMade) {
    TestClips::Plan shape;
    shape.size = QSize(160, 120);
    // Twelve seconds put the twelfths on whole seconds, and ten frames a second make second n show
    // code 10·n.
    shape.frameRate = 10;
    shape.seconds = 12;
    shape.indexFirst = true;
    const QString path = TrimClipFiles::make(dir_, QStringLiteral("cut.mov"), shape);
    ASSERT_FALSE(path.isEmpty());
    // Every second from the key picture after 8 s on is lost: the times from
    // 9 s on find no key picture to start from.
    const std::optional<double> cut = TrimClipFiles::cutAtKeyFrame(path, 8);
    ASSERT_TRUE(cut);
    ASSERT_GT(*cut, 8);
    ASSERT_LE(*cut, 9);
    const std::vector<QImage> frames = TrimThumbnailLoader::frames(path);
    // The times 0 to 8 s still give pictures. Those for 9, 10 and 11 s are left out altogether,
    // with no empty image in their place.
    EXPECT_EQ(codes(frames), (std::vector<std::optional<int>>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST_F(TrimThumbnailLoaderTest, AFileThatIsNoMovieGivesNoFrames) {
    const QString path = dir_.filePath(QStringLiteral("notes.mov"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a movie at all\n");
    file.close();
    EXPECT_TRUE(TrimThumbnailLoader::frames(path).empty());
    EXPECT_TRUE(TrimThumbnailLoader::frames(dir_.filePath(QStringLiteral("missing.mov"))).empty());
}

TEST_F(TrimThumbnailLoaderTest, ACancelledLoadStopsBetweenFrames) {
    const QString path = TrimClipFiles::make(dir_, QStringLiteral("clip.mov"), TestClips::Plan{});
    int asked = 0;
    // The callback says no three times and yes at the fourth call. Exactly three pictures come
    // back if it is asked once before each one and the pictures already made are kept.
    const std::vector<QImage> frames = TrimThumbnailLoader::frames(path, [&] { return ++asked > 3; });
    EXPECT_EQ(frames.size(), 3U);
}

// One emission of loaded, copied so that the test can look at it after the signal has returned.
struct Delivery {
    QString path;
    std::uint64_t generation = 0;
    std::vector<QImage> frames;
};

TEST_F(TrimThumbnailLoaderTest, DeliversOnlyTheNewestLoadOnce) {
    TestClips::Plan landscape;
    landscape.seconds = 2;
    TestClips::Plan portrait = landscape;
    // The two clips differ in shape, so the size of the thumbnails alone tells which file they
    // came from.
    portrait.size = QSize(240, 320);
    const QString first = TrimClipFiles::make(dir_, QStringLiteral("first.mov"), landscape);
    const QString second = TrimClipFiles::make(dir_, QStringLiteral("second.mov"), portrait);
    TrimThumbnailLoader loader;
    std::vector<Delivery> deliveries;
    QObject::connect(&loader, &TrimThumbnailLoader::loaded,
                     [&](const QString& path, std::uint64_t generation, const std::vector<QImage>& frames) {
                         deliveries.push_back({path, generation, frames});
                     });
    const std::uint64_t stale = loader.load(first);
    const std::uint64_t fresh = loader.load(second);
    EXPECT_NE(stale, fresh);
    ASSERT_TRUE(spinUntil([&] { return !deliveries.empty(); }));
    // Loads run one after another: the first one's answer came before.
    QCoreApplication::processEvents();
    ASSERT_EQ(deliveries.size(), 1U);
    EXPECT_EQ(deliveries[0].path, second);
    EXPECT_EQ(deliveries[0].generation, fresh);
    ASSERT_EQ(deliveries[0].frames.size(), 12U);
    for (const QImage& frame : deliveries[0].frames) EXPECT_EQ(frame.size(), QSize(120, 160));
}

TEST_F(TrimThumbnailLoaderTest, ALoaderGoneBeforeItsLoadEndsDeliversNothing) {
    const QString path = TrimClipFiles::make(dir_, QStringLiteral("clip.mov"), TestClips::Plan{});
    auto loader = std::make_unique<TrimThumbnailLoader>();
    int delivered = 0;
    QObject::connect(loader.get(), &TrimThumbnailLoader::loaded, [&] { ++delivered; });
    loader->load(path);
    loader.reset();
    // Loads run one after another: once a later one is in, the first is over.
    TrimThumbnailLoader later;
    // The second loader serves as a marker in the queue. Waiting for its answer gives a fixed
    // point to check at, with no guessed delay.
    bool laterDone = false;
    QObject::connect(&later, &TrimThumbnailLoader::loaded, [&] { laterDone = true; });
    later.load(path);
    ASSERT_TRUE(spinUntil([&] { return laterDone; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}

}  // namespace
