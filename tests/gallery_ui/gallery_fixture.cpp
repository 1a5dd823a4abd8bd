/*
 * Builds a gallery tab over the shell's models and fills the output folder with real media for it.
 * Captures are written first, refreshTo() waits until the gallery lists them, and open() shows a
 * tab that the lookups then search. One tab exists at a time: open() closes the one before, so
 * references to it end there.
 */
#include "gallery_fixture.h"

#include "core/capture_file_naming.h"
#include "gallery_ui/deleted_shelf.h"
#include "support/media/test_media.h"
#include "support/spin_until.h"
#include "ui/controls/async_thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QVBoxLayout>

GalleryFixture::GalleryFixture() = default;

GalleryFixture::~GalleryFixture() { close(); }

QString GalleryFixture::writeCapture(const QString& name, qint64 seconds) {
    const QString path = QDir(CaptureFileNaming::outputDirectory()).filePath(name);
    const QString extension = QFileInfo(name).suffix().toLower();
    bool written = false;
    if (extension == QLatin1String("mov") || extension == QLatin1String("mp4"))
        written = TestMedia::writeMovie(path, QSize(160, 120), 6);
    else if (extension == QLatin1String("heic"))
        written = TestMedia::writeHeif(path, TestMedia::picture(QSize(320, 240), Qt::darkCyan), 160);
    else
        written = TestMedia::writeJpeg(path, TestMedia::picture(QSize(320, 240), Qt::darkYellow));
    // An empty path tells the caller that nothing was written.
    if (!written) return {};
    touch(path, seconds);
    return path;
}

void GalleryFixture::touch(const QString& path, qint64 seconds) {
    QFile file(path);
    // Opened for reading and writing, because write-only would empty the file whose time is to be
    // changed.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), QFileDevice::FileModificationTime);
}

bool GalleryFixture::refreshTo(qsizetype count) {
    shell.gallery.refresh();
    return spinUntil([&] { return shell.gallery.items().size() == count; });
}

GalleryScreen::Models GalleryFixture::models() {
    return {shell.gallery, shell.state,       shell.thumbnails,    shell.coordinator,
            shell.library, shell.preferences, shell.photosBackend, shell.backend};
}

GalleryScreen& GalleryFixture::open(GalleryScreen::Options options, int width) {
    close();
    window = std::make_unique<QWidget>();
    window->resize(width, 800);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    screen = new GalleryScreen(models(), std::move(options), window.get());
    column->addWidget(screen);
    window->show();
    return *screen;
}

bool GalleryFixture::awaitDeletedPictures() const {
    return spinUntil([&] {
        auto* shelf = part<DeletedShelf>();
        // The shelf may not exist or be shown yet, so the wait goes on instead of failing.
        if (!shelf || !shelf->isVisible()) return false;
        for (const AsyncThumbnail* tile : shelf->findChildren<AsyncThumbnail*>())
            if (!tile->isVisible() || tile->image().isNull()) return false;
        return true;
    });
}

QMessageBox* GalleryFixture::question(const QString& name) const {
    if (!screen) return nullptr;
    // A dismissed box can still be a child under the same name, so only a visible one counts.
    for (QMessageBox* box : screen->findChildren<QMessageBox*>(name))
        if (box->isVisible()) return box;
    return nullptr;
}

void GalleryFixture::close() {
    // The window owns the screen, so the pointer is cleared before the window destroys it.
    screen = nullptr;
    window.reset();
}
