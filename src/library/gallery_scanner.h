#pragma once

#include "core/gallery_item.h"

#include <QList>
#include <QStringList>

// The gallery's folder reading, free of any object so it can run on a worker
// thread. Reads directory listings and file metadata only, never contents.
namespace GalleryScanner {

// `folders` without those whose resolved path (links followed, then cleaned)
// was seen before; the first occurrence stays, in the form it was given.
QStringList distinctFolders(const QStringList& folders);

// The admitted captures of the folders, newest first; equal times keep folder
// order and then listing order. Hidden entries and entries that are not
// regular files are skipped, symbolic links among them whatever they point
// at (each link logged once); a folder that cannot be read adds nothing.
// `previous`, the list an earlier scan gave, only saves work: its paths are
// shared by the items that are still there, and it is returned itself when
// every item is unchanged.
QList<GalleryItem> scan(const QStringList& folders, const QList<GalleryItem>& previous = {});

}  // namespace GalleryScanner
