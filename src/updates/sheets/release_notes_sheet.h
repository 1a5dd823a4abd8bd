#pragma once

#include "ui/sheets/sheet_frame.h"
#include "updates/sheets/release_notes_body.h"

#include <QString>

class CapsuleButton;
class QLabel;
class QScrollArea;

// Tells the user what changed in the version now running: a header with the
// version, the notes (at most 340 tall, scrolling beyond), a divider and the
// one button, which closes the sheet.
class ReleaseNotesSheet : public SheetFrame {
    Q_OBJECT

public:
    ReleaseNotesSheet(const QString& version, const QString& notes, QWidget* parent = nullptr,
                      ReleaseNotesBody::Hooks hooks = {});

    // The same sheet when no notes are known for the running version: it
    // says so, with no notes area, and its button only closes it.
    static ReleaseNotesSheet* withoutNotes(const QString& version, QWidget* parent = nullptr);

    ReleaseNotesBody* body() const { return body_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyLook();
    void fitNotes();

    QLabel* badge_;
    QLabel* title_;
    QLabel* subtitle_;
    QScrollArea* scroll_;
    ReleaseNotesBody* body_;
    QWidget* divider_;
    CapsuleButton* button_ = nullptr;
};
