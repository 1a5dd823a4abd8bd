#pragma once

#include <QDialog>
#include <QFuture>

class QPushButton;

// Asks before captures are deleted from the photo library: "Delete N items
// from your photo library?". Shown window-modal over its window.
class PhotosDeleteDialog final : public QDialog {
    Q_OBJECT

public:
    explicit PhotosDeleteDialog(int count, QWidget* parent = nullptr);

    // "Delete 1 item from your photo library?", "Delete 3 items …".
    static QString question(int count);

    // Opens a dialog and finishes with true only when the user chose
    // "Delete"; closing it otherwise keeps everything.
    static QFuture<bool> ask(int count, QWidget* parent = nullptr);

    QPushButton* deleteButton() const { return deleteButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

private:
    QPushButton* deleteButton_;
    QPushButton* cancelButton_;
};
