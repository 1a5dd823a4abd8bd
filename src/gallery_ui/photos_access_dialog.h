#pragma once

#include "library/photos_backend.h"

#include <QDialog>
#include <QFuture>

class QPushButton;

// The question for access to the photo library, asked for one level: add
// only, full access, or not at all, with what each allows. Shown
// window-modal and never blocks the event loop.
class PhotosAccessDialog final : public QDialog {
    Q_OBJECT

public:
    explicit PhotosAccessDialog(PhotosAccessLevel level, QWidget* parent = nullptr);

    // Opens a dialog and finishes with the answer; closing it without a
    // choice counts as "Don't Allow".
    static QFuture<PhotosGrant> ask(PhotosAccessLevel level, QWidget* parent = nullptr);

    PhotosGrant answer() const { return answer_; }

    QPushButton* button(PhotosGrant grant) const;

Q_SIGNALS:
    void answered(PhotosGrant grant);

private:
    void choose(PhotosGrant grant);

    PhotosGrant answer_ = PhotosGrant::denied;
    QPushButton* denyButton_ = nullptr;
    QPushButton* addOnlyButton_ = nullptr;
    QPushButton* fullButton_ = nullptr;
};
