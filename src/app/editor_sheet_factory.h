#pragma once

#include "editor_ui/editor_screen.h"
#include "gallery_ui/gallery_screen.h"

#include <functional>

class Gallery;
class OrluneState;

// The one way the tabs that open a capture in the editor make its sheet: the
// gallery and the screen tab are handed the same maker.
std::function<EditorScreen*(const GalleryItem& item, QWidget* parent)> editorSheetFactory(OrluneState& state,
                                                                                        Gallery& gallery);
