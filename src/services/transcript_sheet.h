#pragma once

#include "core/gallery_item.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class Transcription;

// The sheet of one clip's transcript. It follows the transcription's state
// and, when the user accepts a suggested title, calls `onRename` with it; it
// does not close itself after that call.
class TranscriptSheet final : public QDialog {
    Q_OBJECT

public:
    using RenameAction = std::function<void(const QString& title)>;

    TranscriptSheet(const GalleryItem& item, Transcription& transcription, RenameAction onRename,
                    QWidget* parent = nullptr);

    const GalleryItem& item() const { return item_; }
    // Accepting a suggested title.
    void acceptTitle(const QString& title);
    QString statusText() const;

private:
    void showState();

    GalleryItem item_;
    QPointer<Transcription> transcription_;
    RenameAction onRename_;
    QLabel* status_;
};
