#pragma once

#include "gallery_ui/gallery_screen.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

struct ShellModels;

// The fresh home a gallery benchmark runs in: a temporary folder made the
// home (and the XDG folders in it) before the application is made, the
// captures a benchmark writes into the output folder, and the shell's models
// with those captures listed once. The models are released before the
// application goes, so no thumbnail is still being read when the image
// plug-ins are unloaded; the folder goes with the home, after them.
class GalleryBenchHome {
public:
    // Made first in `main`, before the application.
    GalleryBenchHome();
    ~GalleryBenchHome();
    GalleryBenchHome(const GalleryBenchHome&) = delete;
    GalleryBenchHome& operator=(const GalleryBenchHome&) = delete;

    // The home of this run (one at a time).
    static GalleryBenchHome& current();

    // With the application made: `write` fills the output folder, then the
    // models are made and the captures listed. Done once; later calls only
    // return the models.
    ShellModels& open(const std::function<void(const QString& folder)>& write);
    // The models; open() must have been called.
    ShellModels& shell();
    GalleryScreen::Models tabModels();
    // Releases the models: called at the end of `main`, before the
    // application goes.
    void close();

private:

    QTemporaryDir root_;
    std::unique_ptr<ShellModels> models_;
};
