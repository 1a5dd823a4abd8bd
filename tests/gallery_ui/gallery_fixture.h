#pragma once

#include "app/shell_models.h"
#include "gallery_ui/gallery_screen.h"

#include <QDateTime>
#include <QString>

#include <memory>

// A gallery tab over the shell's models in the test's own home, with real
// capture files in the output folder.
class GalleryFixture {
public:
    GalleryFixture();
    ~GalleryFixture();

    // Writes a real capture file (TestMedia: JPEG, HEIF or movie by the
    // extension) named `name` in the output folder, modified at `seconds`
    // since 1970.
    static QString writeCapture(const QString& name, qint64 seconds);
    static void touch(const QString& path, qint64 seconds);

    // Rescans and waits until the gallery lists `count` captures.
    bool refreshTo(qsizetype count);

    GalleryScreen::Models models();
    // A new tab, shown in a window `width` wide.
    GalleryScreen& open(GalleryScreen::Options options = {}, int width = 900);
    void close();

    ShellModels shell;
    std::unique_ptr<QWidget> window;
    GalleryScreen* screen = nullptr;
};
