/*
 * Returns a maker that keeps both references, so the state and gallery must outlive it.
 */
#include "app/editor_sheet_factory.h"

std::function<EditorScreen*(const GalleryItem& item, QWidget* parent)> editorSheetFactory(OrluneState& state, Gallery& gallery) {
    return [&state, &gallery](const GalleryItem& item, QWidget* parent) -> EditorScreen* {
        return new EditorScreen(item, state, gallery, parent);
    };
}
