/*
 * Builds a titled dialog that copies the release it is given and holds the checker by reference.
 */
#include "updates/update_progress_sheet.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

UpdateProgressSheet::UpdateProgressSheet(UpdateCheck& updates, const UpdateRelease& release, QWidget* parent)
    : QDialog(parent), updates_(updates), release_(release) {
    setWindowTitle(tr("Updating Orlune"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close carries the reject role, so pressing it emits rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
