#include "menubar/shortcuts_sheet.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

ShortcutsSheet::ShortcutsSheet(Hotkeys& hotkeys, QWidget* parent) : QDialog(parent), hotkeys_(hotkeys) {
    setWindowTitle(tr("Keyboard Shortcuts"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
