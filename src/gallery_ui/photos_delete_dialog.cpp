/*
 * Asks for a yes or no before a deletion. The constructor stacks the question, a line of details
 * and the buttons, and wires Delete to accept() and Cancel to reject(); ask() hands a new dialog
 * to askSheet(), which supplies the future.
 */
#include "gallery_ui/photos_delete_dialog.h"

#include "ui/sheets/ask_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTextWidth = 380;

}  // namespace

// Only 1 takes the singular; 0 goes to the plural and reads "Delete 0 items …".
QString PhotosDeleteDialog::question(int count) {
    return count == 1 ? QStringLiteral("Delete 1 item from your photo library?")
                      : QStringLiteral("Delete %1 items from your photo library?").arg(count);
}

PhotosDeleteDialog::PhotosDeleteDialog(int count, QWidget* parent)
    : QDialog(parent),
      deleteButton_(new QPushButton(QStringLiteral("Delete"), this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Photos Library"));
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);

    auto* message = new QLabel(question(count), this);
    message->setWordWrap(true);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* details =
        new QLabel(QStringLiteral("They stay in the library's Recently Deleted for 30 days."), this);
    details->setWordWrap(true);
    // A wrapped text's height depends on its width, so the width is fixed to settle the dialog's
    // size.
    for (QLabel* label : {message, details}) label->setFixedWidth(kTextWidth);
    cancelButton_->setDefault(true);  // a deletion is never the answer by default

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(deleteButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(message);
    layout->addWidget(details);
    layout->addLayout(buttons);
    // Keeps the dialog at the layout's size hint, so it can't be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(deleteButton_, &QPushButton::clicked, this, &QDialog::accept);
    // Escape also ends in reject(), so it gives the same result as Cancel.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

QFuture<bool> PhotosDeleteDialog::ask(int count, QWidget* parent) {
    return askSheet(new PhotosDeleteDialog(count, parent), SheetPlacement::overWindow);
}
