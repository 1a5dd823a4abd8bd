/*
 * Sets up a directory dialog from the question and hands it to askSheet, which opens it, has it
 * deleted after closing and delivers the answer.
 */
#include "ui/sheets/ask_folder.h"

#include "ui/sheets/ask_sheet.h"

#include <QFileDialog>

QFuture<std::optional<QString>> askFolder(const FolderQuestion& question, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, question.title, question.startFolder);
    dialog->setObjectName(question.name);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::DontUseNativeDialog, !question.native);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, question.acceptText);
    return askSheet<std::optional<QString>, QFileDialog>(
        dialog,
        [](const QFileDialog& asked, int result) -> std::optional<std::optional<QString>> {
            // With nothing selected, value(0) gives an empty string instead of reading past the
            // list.
            const QString folder = asked.selectedFiles().value(0);
            // The outer optional is filled even here, so dismissing the dialog finishes the future
            // with an empty answer and doesn't cancel it.
            if (result != QDialog::Accepted || folder.isEmpty()) return std::optional<QString>();
            return std::optional<QString>(folder);
        });
}
