/*
 * Packs a file's URL and path as drag data and runs a copy-only drag with it.
 */
#include "ui/controls/file_drag.h"

#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace FileDrag {

QMimeData* mimeData(const QString& file) {
    auto* data = new QMimeData;
    // The drop target may have another working directory, so a relative path would mislead it.
    const QString absolute = QFileInfo(file).absoluteFilePath();
    data->setUrls({QUrl::fromLocalFile(absolute)});
    data->setText(absolute);
    return data;
}

void start(QWidget* source, const QString& file, const QPixmap& preview) {
    if (!source || file.isEmpty()) return;
    // exec runs an event loop in which source, the drag's parent, may be destroyed and take the
    // drag along.
    const QPointer<QDrag> drag = new QDrag(source);
    drag->setMimeData(mimeData(file));
    if (!preview.isNull()) {
        drag->setPixmap(preview);
        drag->setHotSpot(QPoint(preview.width() / 2, preview.height() / 2));
    }
    drag->exec(Qt::CopyAction);
    if (drag) drag->deleteLater();
}

}  // namespace FileDrag
