#include "app/editor_sheet_factory.h"

#include "editor_ui/editor_screen.h"

GalleryScreen::EditorFactory editorSheetFactory(OrluneState& state, Gallery& gallery) {
    return [&state, &gallery](const GalleryItem& item, QWidget* parent) -> QDialog* {
        return new EditorScreen(item, state, gallery, parent);
    };
}
