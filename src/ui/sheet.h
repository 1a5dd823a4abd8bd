#pragma once

#include <QDialog>
#include <QPointer>

#include <utility>

// A sheet is a dialog over one window: modal to that window only, deleted
// once it has closed.

// Opens `sheet` over its parent window, holds it in `slot`, and when it
// closes, however it closes, runs `closed` in `context`.
template <typename Closed>
void openSheet(QDialog* sheet, QPointer<QDialog>& slot, const QObject* context, Closed closed) {
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    QObject::connect(sheet, &QDialog::finished, context, std::move(closed));
    slot = sheet;
    sheet->open();
}

// Closes the sheet in `slot`, if any, emptying the slot first so that what
// runs as it closes finds no sheet open.
inline void closeSheet(QPointer<QDialog>& slot) {
    if (QDialog* open = std::exchange(slot, nullptr)) open->close();
}
