#pragma once

#include "core/gallery_item.h"

#include <QDialog>

class Gallery;
class OrluneState;

// The editor of one capture, shown as a sheet over the window. The editing
// tools are not built yet: the sheet names the capture and closes.
class EditorScreen final : public QDialog {
    Q_OBJECT

public:
    EditorScreen(const GalleryItem& item, OrluneState& state, Gallery& gallery, QWidget* parent = nullptr);

    const GalleryItem& item() const { return item_; }

private:
    GalleryItem item_;
    OrluneState& state_;
    Gallery& gallery_;
};
