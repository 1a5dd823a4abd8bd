/*
 * Shows one version's notes as plain, wrapped text in a dialog with a Close button, its title
 * depending on whether that version is installed.
 */
#include "updates/release_notes_sheet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

ReleaseNotesSheet::ReleaseNotesSheet(const QString& version, const QString& notes, bool installed, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(installed ? tr("What’s New in Orlune %1").arg(version) : tr("Orlune %1").arg(version));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(notes, this);
    // Keeps QLabel from guessing the format: notes that hold tags show them as written.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
