#include "editor_ui/editor_screen.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

EditorScreen::EditorScreen(const GalleryItem& item, OrluneState& state, Gallery& gallery, QWidget* parent)
    : QDialog(parent), item_(item), state_(state), gallery_(gallery) {
    setObjectName(QStringLiteral("editorScreen"));
    setWindowTitle(tr("Edit"));
    auto* name = new QLabel(QFileInfo(item.url).fileName(), this);
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* note = new QLabel(tr("Editing is not available yet."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addWidget(name);
    column->addWidget(note);
    column->addWidget(buttons);
}
