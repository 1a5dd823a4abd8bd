/*
 * Gives gallery benchmarks a home directory of their own under `root_` and one set of shell models
 * to share. The constructor redirects the environment there, `open()` fills the capture folder and
 * builds the models, and `close()` has to drop them before the destructor runs.
 */
#include "gallery_bench_home.h"

#include "shell_models.h"

#include "core/capture_file_naming.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>

namespace {

GalleryBenchHome* home = nullptr;

}  // namespace

GalleryBenchHome::GalleryBenchHome() {
    Q_ASSERT(!home);
    home = this;
    const QByteArray path = QFile::encodeName(root_.path() + QStringLiteral("/home"));
    QDir().mkpath(QString::fromLocal8Bit(path + "/Pictures"));
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_STATE_HOME", path + "/.local/state");
    // Qt reads this when the application is constructed, so this object must exist first; a
    // platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

GalleryBenchHome::~GalleryBenchHome() {
    Q_ASSERT(!models_);  // closed while the application was there
    home = nullptr;
}

GalleryBenchHome& GalleryBenchHome::current() {
    Q_ASSERT(home);
    return *home;
}

ShellModels& GalleryBenchHome::open(const std::function<void(const QString& folder)>& write) {
    // Later calls reuse the models and never run `write`.
    if (models_) return *models_;
    Q_ASSERT(QCoreApplication::instance());
    // Written before the refresh, which then finds the files.
    write(CaptureFileNaming::outputDirectory());
    models_ = std::make_unique<ShellModels>();
    QEventLoop loop;
    QObject::connect(&models_->gallery, &Gallery::refreshed, &loop, &QEventLoop::quit);
    models_->gallery.refresh();
    // Waits without a timeout until `refreshed` arrives.
    loop.exec();
    return *models_;
}

ShellModels& GalleryBenchHome::shell() {
    Q_ASSERT(models_);
    return *models_;
}

GalleryScreen::Models GalleryBenchHome::tabModels() {
    ShellModels& s = shell();
    return {s.gallery, s.state, s.thumbnails, s.coordinator, s.library, s.preferences, s.photosBackend, s.backend};
}

// After this, `open()` would write and build again.
void GalleryBenchHome::close() { models_.reset(); }
