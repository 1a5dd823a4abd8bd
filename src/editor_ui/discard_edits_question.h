#pragma once

#include <QDialog>
#include <QFuture>

class CapsuleButton;

// Asks, over the editor, whether its unsaved edits may go: "Discard your
// edits?" with Keep Editing (the default) and Discard. Window-modal.
class DiscardEditsQuestion final : public QDialog {
    Q_OBJECT

public:
    // `clip` picks the words for a clip rather than a photo.
    DiscardEditsQuestion(bool clip, QWidget* parent = nullptr);

    // Opens a question over `parent` and finishes with true only when the
    // user chose Discard; closing it otherwise keeps the edits.
    static QFuture<bool> ask(bool clip, QWidget* parent);

    CapsuleButton* keepButton() const { return keep_; }
    CapsuleButton* discardButton() const { return discard_; }

private:
    CapsuleButton* keep_;
    CapsuleButton* discard_;
};
