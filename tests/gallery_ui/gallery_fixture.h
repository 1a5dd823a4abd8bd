#pragma once

#include "core/time_scale.h"
#include "gallery_ui/gallery_screen.h"
#include "services/backend/backend_client.h"
#include "support/shell/capture_models.h"
#include "support/spin_until.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>

#include <chrono>
#include <memory>

// A gallery tab over the shared capture models in the test's own home, with
// real capture files in the output folder.
class GalleryFixture {
public:
    // The shared capture models in a light desktop, and the backend the
    // tab's transcription talks to.
    struct Shell : CaptureModels {
        Shell() : CaptureModels(ColorScheme::light) {}
        BackendClient backend;
    };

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

    // A part of the open tab by its object name (the first of its type when
    // no name is given); parts made when first needed exist once shown.
    template <class Part>
    Part* part(const QString& name = {}) const {
        return screen ? screen->findChild<Part*>(name) : nullptr;
    }
    // Runs the event loop until every tile of the Recently Deleted shelf is
    // shown with its picture loaded; false when one never is.
    bool awaitDeletedPictures() const;
    // The confirmation of that name ("deleteConfirmation",
    // "bulkDeleteConfirmation", "emptyTrashConfirmation") on show, if any.
    QMessageBox* question(const QString& name) const;

    Shell shell;
    std::unique_ptr<QWidget> window;
    GalleryScreen* screen = nullptr;
};
