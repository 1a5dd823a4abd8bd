#pragma once

#include "gallery_ui/gallery_screen.h"

class Gallery;
class OrluneState;

// The one way the tabs that open a capture in the editor make its sheet: the
// gallery and the screen tab are handed the same maker.
GalleryScreen::EditorFactory editorSheetFactory(OrluneState& state, Gallery& gallery);
