#pragma once

#include <QPixmap>
#include <QString>

class QMimeData;
class QWidget;

// Dragging a capture file out of the application: the drop target gets the
// file's URL (text/uri-list) and its path as plain text, so a file manager
// copies the file and a text field receives its path.
namespace FileDrag {

// The drag data for a file; the caller owns it.
QMimeData* mimeData(const QString& file);

// Runs a copy drag of the file from `source`, showing `preview` under the
// pointer; returns when the drop is over.
void start(QWidget* source, const QString& file, const QPixmap& preview = {});

}  // namespace FileDrag
