// The desktop picture is looked up and decoded on a worker; the view takes
// only the newest result, and only while it still exists.
#include "ui/painting/backdrop_view.h"

#include <QCoreApplication>
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

constexpr int kWaitMs = 5000;

class BackdropWallpaper : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::red);
        file_ = folder_.filePath(QStringLiteral("wallpaper.png"));
        ASSERT_TRUE(picture.save(file_));
    }

    // A locator that finds the picture only once the test lets it go on.
    WallpaperLocator heldLocator() {
        return [this](ColorScheme) {
            lookedUpOn_ = QThread::currentThread();
            release_.tryAcquire(1, kWaitMs);
            return std::optional(file_);
        };
    }

    // Lets the held lookup end and delivers whatever it posts back.
    void finishHeldLookup() {
        release_.release();
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(kWaitMs));
        QCoreApplication::sendPostedEvents();
    }

    QTemporaryDir folder_;
    QString file_;
    QSemaphore release_;
    std::atomic<QThread*> lookedUpOn_{nullptr};
};

TEST_F(BackdropWallpaper, LooksUpOnAWorkerAndFindsThePicture) {
    BackdropView view(Backdrop::wallpaper);
    QSignalSpy loaded(&view, &BackdropView::wallpaperLoaded);
    view.setWallpaperLocator(heldLocator());
    view.reloadWallpaper();
    // Returned while the lookup still waits: the main thread is free.
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_FALSE(view.hasWallpaper());
    release_.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(view.hasWallpaper());
    EXPECT_NE(lookedUpOn_.load(), QThread::currentThread());
}

TEST_F(BackdropWallpaper, ANewerReloadSupersedesASlowerOne) {
    BackdropView view(Backdrop::wallpaper);
    QSignalSpy loaded(&view, &BackdropView::wallpaperLoaded);
    view.setWallpaperLocator(heldLocator());
    view.reloadWallpaper();
    view.setWallpaperLocator([](ColorScheme) { return std::optional<QString>(); });
    view.reloadWallpaper();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kWaitMs));
    EXPECT_FALSE(view.hasWallpaper());

    // The slow lookup's picture arrives late and is dropped.
    finishHeldLookup();
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_FALSE(view.hasWallpaper());
}

TEST_F(BackdropWallpaper, AViewGoneBeforeTheLookupEndsIsLeftAlone) {
    auto view = std::make_unique<BackdropView>(Backdrop::wallpaper);
    view->setWallpaperLocator(heldLocator());
    view->reloadWallpaper();
    view.reset();
    finishHeldLookup();
    EXPECT_NE(lookedUpOn_.load(), nullptr);
}

}  // namespace
