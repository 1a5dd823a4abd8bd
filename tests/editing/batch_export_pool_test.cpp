// Batch export runs several photos at once and still publishes them in the
// order chosen, and a cancel stops the run at once. The encoder is the
// test's own: it holds the first photo back while the others go through.
#include "editing/batch_export.h"

#include "support/media/test_media.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The number of photos the pool converts at once on this machine.
int photosAtOnce() { return std::clamp(QThread::idealThreadCount(), 1, 4); }

// A JPEG encoder that tells which photo it writes by the picture's width
// (photo i is 200 + i pixels wide), counts how many write at once (the first
// ones wait until the pool's every thread writes, or ten seconds), and keeps
// photo 0 until `releaseFirst` is set.
class HeldEncoder {
public:
    StillEncoders encoders() {
        StillEncoder write = [this](const cv::Mat& image, QIODevice& out) -> std::expected<void, CodecError> {
            const int photo = image.cols - 200;
            const int now = ++writing_;
            for (int seen = widest_.load(); now > seen && !widest_.compare_exchange_weak(seen, now);) {}
            {
                const std::lock_guard lock(mutex_);
                entered_.push_back(photo);
            }
            // The first photos wait for each other: all the pool's threads write at once.
            const auto together = std::chrono::steady_clock::now() + 10s;
            while (widest_ < photosAtOnce() && std::chrono::steady_clock::now() < together)
                std::this_thread::sleep_for(1ms);
            if (photo == 0) {
                const auto deadline = std::chrono::steady_clock::now() + 20s;
                while (!releaseFirst && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
            }
            out.write("\xff\xd8 a test picture");
            {
                const std::lock_guard lock(mutex_);
                finished_.push_back(photo);
            }
            --writing_;
            return {};
        };
        return {write, write, write};
    }
    std::vector<int> entered() const {
        const std::lock_guard lock(mutex_);
        return entered_;
    }
    std::vector<int> finished() const {
        const std::lock_guard lock(mutex_);
        return finished_;
    }
    int widestOverlap() const { return widest_; }
    bool idle() const { return writing_ == 0; }

    std::atomic<bool> releaseFirst = false;

private:
    mutable std::mutex mutex_;
    std::vector<int> entered_, finished_;
    std::atomic<int> writing_ = 0, widest_ = 0;
};

class BatchExportPoolTest : public ::testing::Test {
protected:
    QList<GalleryItem> photos(int count) const {
        QList<GalleryItem> items;
        for (int i = 0; i < count; ++i) {
            // PNG written as JPEG: encoded by the test's encoder, never copied.
            const QString path = QDir(sources.path()).filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
            EXPECT_TRUE(TestMedia::picture(QSize(200 + i, 150), Qt::darkCyan).save(path, "PNG"));
            items.append(GalleryItem{path, {}, false, 0});
        }
        return items;
    }
    BatchExport::Options options() const {
        BatchExport::Options chosen;
        chosen.format = BatchExport::Format::jpeg;
        chosen.destination = output.path();
        return chosen;
    }
    QStringList outputFiles() const {
        return QDir(output.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir sources;
    QTemporaryDir output;
    HeldEncoder encoder;
};

TEST_F(BatchExportPoolTest, PhotosConvertedAtOnceArePublishedInTheOrderChosen) {
    if (photosAtOnce() < 2) GTEST_SKIP() << "one processor: nothing runs at once";
    BatchExport batch(encoder.encoders());
    QSignalSpy completed(&batch, &BatchExport::completedChanged);
    const QList<GalleryItem> items = photos(9);
    QFuture<QStringList> future = batch.run(items, options());

    // The photos beside the first go through while it is held; none is published before it.
    ASSERT_TRUE(spinUntil([&] { return static_cast<int>(encoder.finished().size()) >= photosAtOnce() - 1; }, 20s));
    spinUntil([] { return false; }, 200ms);
    EXPECT_EQ(batch.completed(), 0) << "nothing is published before the first photo";
    encoder.releaseFirst = true;
    ASSERT_TRUE(spinUntil([&] { return future.isFinished(); }, 30s));

    EXPECT_NE(encoder.finished().front(), 0) << "another photo was done first";
    EXPECT_EQ(encoder.widestOverlap(), photosAtOnce()) << "as many photos at once as the pool allows";
    QStringList expected;
    for (int i = 0; i < items.size(); ++i) expected << QStringLiteral("p%1-export.jpg").arg(i, 2, 10, QLatin1Char('0'));
    QStringList written;
    for (const QString& path : future.result()) written << QFileInfo(path).fileName();
    EXPECT_EQ(written, expected);
    QList<int> counts;
    for (const QList<QVariant>& signal : completed) counts << signal.at(0).toInt();
    QList<int> oneByOne;
    for (int i = 1; i <= items.size(); ++i) oneByOne << i;
    EXPECT_EQ(counts, oneByOne) << "progress counts up one photo at a time, in order";
    EXPECT_EQ(outputFiles(), expected);
}

TEST_F(BatchExportPoolTest, ACancelFinishesTheRunAtOnceAndLeavesNothingUnpublished) {
    BatchExport batch(encoder.encoders());
    const QList<GalleryItem> items = photos(30);
    QFuture<QStringList> future = batch.run(items, options());
    ASSERT_TRUE(spinUntil([&] { return !encoder.entered().empty(); }, 20s));
    ASSERT_TRUE(spinUntil([&] { return static_cast<int>(encoder.finished().size()) >= photosAtOnce() - 1; }, 20s));

    batch.cancel();
    EXPECT_TRUE(future.isFinished()) << "the run ends with the cancel";
    EXPECT_FALSE(batch.isRunning());
    EXPECT_EQ(future.result(), QStringList{}) << "the first photo was still held: nothing was published";
    EXPECT_EQ(batch.completed(), 0);

    encoder.releaseFirst = true;
    ASSERT_TRUE(spinUntil([&] { return encoder.idle(); }, 20s));
    spinUntil([] { return false; }, 300ms);  // the last results come back and are dropped
    EXPECT_LT(encoder.entered().size(), static_cast<std::size_t>(items.size())) << "photos not begun are not exported";
    EXPECT_EQ(outputFiles(), QStringList{}) << "what was converted meanwhile is removed";

    // The exporter takes a new run as usual.
    QFuture<QStringList> again = batch.run(items.mid(1, 2), options());
    ASSERT_TRUE(spinUntil([&] { return again.isFinished(); }, 20s));
    EXPECT_EQ(again.result().size(), 2);
}

}  // namespace
