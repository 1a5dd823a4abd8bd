#pragma once

#include "updates/sheets/release_notes_body.h"

#include <QFrame>
#include <QUrl>

class QScrollArea;

// A release's notes in a recessed box of a fixed height, scrolling when they
// are longer.
class UpdateNotesBox : public QFrame {
    Q_OBJECT

public:
    static constexpr int kHeight = 210;

    // Notes too long to show whole end in a link to `page`.
    UpdateNotesBox(const QString& notes, const QUrl& page, QWidget* parent = nullptr);

    ReleaseNotesBody* body() const { return body_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* scroll_;
    ReleaseNotesBody* body_;
};
