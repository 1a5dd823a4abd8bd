/*
 * Puts the install question and the failure notice in message boxes that hold up their caller
 * until they are closed.
 */
#include "updates/sheets/message_box_prompter.h"

#include <QMessageBox>
#include <QPushButton>

bool MessageBoxPrompter::askToInstall(const QString& message, const QString& informativeText) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Orlune"), message);
    box.setInformativeText(informativeText);
    QPushButton* const install = box.addButton(QStringLiteral("Install"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box.setDefaultButton(install);
    box.exec();
    // True for a press of Install alone: Escape counts as Not Now, the one button with the reject
    // role. Compared while the box lives, since it owns both buttons.
    return box.clickedButton() == install;
}

void MessageBoxPrompter::reportFailure(const QString& message, const QString& informativeText) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Orlune"), message);
    box.setInformativeText(informativeText);
    box.addButton(QMessageBox::Ok);
    box.exec();
}
