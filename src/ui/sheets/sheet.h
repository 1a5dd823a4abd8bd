#pragma once

#include <QDialog>
#include <QPointer>

#include <concepts>
#include <type_traits>
#include <utility>

// A sheet is a dialog over one window: modal to that window only, deleted
// once it has closed.

// Opens `sheet` over its parent window and holds it in `slot`, which empties
// itself once the sheet is gone. The slot's type decides the sheet's, so a
// particular sheet can go into a slot for any dialog.
template <std::derived_from<QDialog> Sheet>
void openSheet(std::type_identity_t<Sheet>* sheet, QPointer<Sheet>& slot) {
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    slot = sheet;
    sheet->open();
}

// As above, and when the sheet closes, however it closes, runs `closed` in
// `context`.
template <std::derived_from<QDialog> Sheet, typename Closed>
void openSheet(std::type_identity_t<Sheet>* sheet, QPointer<Sheet>& slot, const QObject* context, Closed closed) {
    QObject::connect(sheet, &QDialog::finished, context, std::move(closed));
    openSheet(sheet, slot);
}

// Closes the sheet in `slot`, if any, emptying the slot first so that what
// runs as it closes finds no sheet open.
inline void closeSheet(QPointer<QDialog>& slot) {
    if (QDialog* open = std::exchange(slot, nullptr)) open->close();
}
