/*
 * Shows a question's dialog and returns at once, without waiting for the answer.
 */
#include "ui/sheets/ask_sheet.h"

#include <QWidget>

void showQuestion(QDialog* dialog, SheetPlacement placement) {
    if (placement == SheetPlacement::overWindow) {
        // Comes before the centring, which needs the dialog's final size; without a parent the
        // position is left alone.
        dialog->adjustSize();
        if (const QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr) {
            QRect placed(QPoint(), dialog->size());
            placed.moveCenter(window->frameGeometry().center());
            dialog->move(placed.topLeft());
        }
    }
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}
