/*
 * Builds a titled dialog whose Cancel button rejects it; the store is held by reference, so it
 * must outlive the sheet.
 */
#include "services/feedback_sheet.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

FeedbackSheet::FeedbackSheet(FeedbackStore& store, QWidget* parent) : QDialog(parent), store_(store) {
    setWindowTitle(tr("Report an Issue"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
