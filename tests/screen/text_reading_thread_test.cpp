// The text of shots is read on one named thread of its own, the same for
// every shot, never on Qt's global pool.
#include "screen/capture_insight.h"
#include "support/spin_until.h"

#include <QImage>
#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace {

const QDateTime kNow(QDate(2030, 1, 1), QTime(9, 0));

// Where each reading ran, and where the reader was let go.
struct Readings {
    QMutex mutex;
    QList<QThread*> threads;
    QStringList names;
    QList<QThread*> rests;
    int count() {
        const QMutexLocker lock(&mutex);
        return static_cast<int>(threads.size());
    }
};

CaptureInsight::Hooks recordingHooks(const std::shared_ptr<Readings>& readings) {
    CaptureInsight::Hooks hooks;
    hooks.clock = [] { return kNow; };
    hooks.reader = [readings](const QImage& image) {
        const QMutexLocker lock(&readings->mutex);
        readings->threads.append(QThread::currentThread());
        readings->names.append(QThread::currentThread()->objectName());
        return QStringLiteral("https://example.org/%1").arg(image.width());
    };
    hooks.rest = [readings] {
        const QMutexLocker lock(&readings->mutex);
        readings->rests.append(QThread::currentThread());
    };
    // The reader rests as soon as no shot waits.
    hooks.quietTime = std::chrono::milliseconds(0);
    return hooks;
}

QImage shotOfWidth(int width) {
    QImage image(width, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

TEST(TextReadingThread, EveryShotIsReadOnTheSameNamedThread) {
    auto readings = std::make_shared<Readings>();
    CaptureInsight insight(recordingHooks(readings));
    for (int shot = 1; shot <= 4; ++shot) {
        const int width = 10 * shot;
        insight.examine(QUuid::createUuid(), shotOfWidth(width), {});
        ASSERT_TRUE(spinUntil([&] {
            return !insight.findings().isEmpty() &&
                   insight.findings().front().url == QUrl(QStringLiteral("https://example.org/%1").arg(width));
        }));
        // The next shot comes only once the reader has rested: each comes alone.
        ASSERT_TRUE(spinUntil([&] {
            const QMutexLocker lock(&readings->mutex);
            return readings->rests.size() == shot;
        })) << "shot " << shot;
    }
    const QMutexLocker lock(&readings->mutex);
    ASSERT_EQ(readings->threads.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(readings->threads[k], readings->threads.front()) << "reading " << k;
        EXPECT_EQ(readings->names[k], QStringLiteral("orlune.screen.text")) << "reading " << k;
        EXPECT_NE(readings->threads[k], QThread::currentThread());
    }
    // Each shot came alone: the reader was let go after each, where it reads.
    EXPECT_EQ(readings->rests, QList<QThread*>(4, readings->threads.front()));
}

TEST(TextReadingThread, ShotsAreReadWhileTheGlobalPoolIsBusy) {
    // Every thread of the pool the region picker grabs its stills on is held.
    QThreadPool& pool = *QThreadPool::globalInstance();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    auto held = std::make_shared<std::atomic<int>>(0);
    const int threads = pool.maxThreadCount();
    for (int k = 0; k < threads; ++k) {
        pool.start([released, held] {
            ++*held;
            released.wait();
        });
    }
    ASSERT_TRUE(spinUntil([&] { return held->load() == threads; }));

    auto readings = std::make_shared<Readings>();
    CaptureInsight insight(recordingHooks(readings));
    insight.examine(QUuid::createUuid(), shotOfWidth(7), {});
    const bool read = spinUntil([&] { return !insight.findings().isEmpty(); });
    release.set_value();
    pool.waitForDone();
    ASSERT_TRUE(read) << "the reading waited for the global pool";
    EXPECT_EQ(insight.findings().front().url, QUrl(QStringLiteral("https://example.org/7")));
}

TEST(TextReadingThread, AShotOvertakenBeforeItsTurnIsNotReadAndTheReaderRestsAfterTheBurst) {
    std::promise<void> letFirstEnd;
    const std::shared_future<void> firstMayEnd = letFirstEnd.get_future().share();
    auto firstBegan = std::make_shared<std::atomic<bool>>(false);
    auto widths = std::make_shared<QList<int>>();
    auto mutex = std::make_shared<QMutex>();
    CaptureInsight::Hooks hooks;
    hooks.clock = [] { return kNow; };
    hooks.reader = [=](const QImage& image) {
        {
            const QMutexLocker lock(mutex.get());
            widths->append(image.width());
        }
        if (image.width() == 1) {
            *firstBegan = true;
            firstMayEnd.wait();
        }
        return QStringLiteral("https://example.org/%1").arg(image.width());
    };
    // How many shots had been read each time the reader was let go.
    auto rests = std::make_shared<QList<int>>();
    hooks.rest = [=] {
        const QMutexLocker lock(mutex.get());
        rests->append(static_cast<int>(widths->size()));
    };
    hooks.quietTime = std::chrono::milliseconds(0);
    CaptureInsight insight(std::move(hooks));
    insight.examine(QUuid::createUuid(), shotOfWidth(1), {});
    ASSERT_TRUE(spinUntil([&] { return firstBegan->load(); }));
    // Three more in a burst while the first is read: only the newest is read next.
    for (const int width : {2, 3, 4}) insight.examine(QUuid::createUuid(), shotOfWidth(width), {});
    letFirstEnd.set_value();
    ASSERT_TRUE(spinUntil([&] { return !insight.findings().isEmpty(); }));
    EXPECT_EQ(insight.findings().front().url, QUrl(QStringLiteral("https://example.org/4")));
    ASSERT_TRUE(spinUntil([&] {
        const QMutexLocker lock(mutex.get());
        return !rests->isEmpty();
    }));
    const QMutexLocker lock(mutex.get());
    EXPECT_EQ(*widths, (QList<int>{1, 4}));
    EXPECT_EQ(*rests, QList<int>{2}) << "the reader is kept while shots wait, and let go after the newest";
}

}  // namespace
