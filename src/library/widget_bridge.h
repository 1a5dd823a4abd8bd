#pragma once

#include "core/gallery_item.h"
#include "library/widget_snapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Gallery;

// Publishes the widget snapshot into the group container shared with
// widgets: "Tamsel/widget-snapshot.json" and the "Thumbnails" folder beside
// "Tamsel". Synchronous, on the caller's thread (a worker: it decodes
// captures and writes files); never fails towards the caller. Nothing on
// Linux consumes a widget reload request, so none is sent.
namespace WidgetBridge {

constexpr int kMaxRecent = 4;
constexpr int kThumbnailSide = 240;

// The snapshot file, its folder created; empty when the folder cannot be
// reached (a link at the group container or below it is never followed).
QString snapshotPath();

// The thumbnails folder, created; empty when it cannot be reached.
QString thumbnailsFolder();

// `profile` is the current profile's statistics, absent without a current
// profile. Takes the gallery's newest captures.
void publish(const std::optional<WidgetCounts>& profile, const Gallery& gallery);
void publish(const std::optional<WidgetCounts>& profile, const QList<GalleryItem>& newestFirst);

// Removes the thumbnails written before (only names made from captures) and
// writes one JPEG (longer side at most
// 240 px) per capture that can be read, named after the capture's stem.
// Returns the paths written, in the captures' order.
QStringList copyThumbnails(const QStringList& captures);

}  // namespace WidgetBridge
