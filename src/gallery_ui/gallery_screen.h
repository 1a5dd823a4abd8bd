#pragma once

#include <QWidget>

class AppPreferences;
class CaptureCoordinator;
class Gallery;
class OrluneState;
class PhotoLibrary;
class ThumbnailCache;

// The gallery tab with its shelves.
class GalleryScreen : public QWidget {
    Q_OBJECT

public:
    struct Models {
        Gallery& gallery;
        OrluneState& state;
        ThumbnailCache& thumbnails;
        CaptureCoordinator& coordinator;
        PhotoLibrary& library;
        AppPreferences& preferences;
    };

    explicit GalleryScreen(const Models& models, QWidget* parent = nullptr) : QWidget(parent), models_(models) {
        setObjectName(QStringLiteral("galleryScreen"));
    }

private:
    Models models_;
};
