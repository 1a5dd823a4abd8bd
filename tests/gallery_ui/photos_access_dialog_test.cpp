/*
 * Clicks each of the dialog's three answer buttons and checks that a click emits exactly one
 * answer and hides the dialog, then dismisses a dialog opened through ask with Escape and expects
 * its future to resolve as denied.
 */
#include "gallery_ui/photos_access_dialog.h"
#include "support/await_future.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(PhotosAccessDialogTest, EachButtonGivesItsAnswerAndClosingDenies) {
    for (const auto grant : {PhotosGrant::addOnly, PhotosGrant::full, PhotosGrant::denied}) {
        PhotosAccessDialog dialog(PhotosAccessLevel::addOnly);
        QSignalSpy answered(&dialog, &PhotosAccessDialog::answered);
        dialog.open();
        QTest::mouseClick(dialog.button(grant), Qt::LeftButton);
        ASSERT_EQ(answered.count(), 1);
        EXPECT_EQ(answered[0][0].value<PhotosGrant>(), grant);
        EXPECT_FALSE(dialog.isVisible());
    }
    const auto answer = PhotosAccessDialog::ask(PhotosAccessLevel::readWrite);
    // ask returns with the dialog still open and hands back only a future, so the widget is found
    // as the active modal one.
    QWidget* shown = QApplication::activeModalWidget();
    ASSERT_NE(shown, nullptr);
    QTest::keyClick(shown, Qt::Key_Escape);
    EXPECT_EQ(awaitFuture(answer), PhotosGrant::denied);
}

}  // namespace
