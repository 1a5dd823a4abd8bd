/*
 * Shows the release notes dialog as a window and checks its frame, the fixed height of its scroll
 * area and its rendering. Each test builds its own sheet from a version and a Markdown string,
 * shows it and waits for exposure before it measures, clicks or grabs. Child widgets are looked up
 * by object name, so those names are part of what the sheet must keep.
 */
#include "support/picture_checks.h"
#include "ui/controls/capsule_button.h"
#include "updates/sheets/release_notes_sheet.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ReleaseNotesSheet, EmptyNotesLeaveTheFrameAndItsButton) {
    ReleaseNotesSheet sheet(QStringLiteral("2.0"), QString());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.width(), 440);
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("notesTitle"))->text(), QStringLiteral("Updated to 2.0"));
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("notesSubtitle"))->text(), QStringLiteral("Here is what changed."));
    EXPECT_TRUE(sheet.body()->findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(sheet.findChild<QScrollArea*>(QStringLiteral("notesArea"))->isVisible());
    EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("notesDivider"))->isVisible());

    auto* start = sheet.findChild<CapsuleButton*>(QStringLiteral("startUsingIt"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), QStringLiteral("Start using it"));
    // A dismissed dialog would be hidden too, so the result is checked as well: the button has to
    // accept.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(ReleaseNotesSheet, LongNotesScrollWithinTheirArea) {
    QString notes;
    for (int i = 0; i < 60; ++i) notes += QStringLiteral("- Change number %1\n").arg(i);
    ReleaseNotesSheet sheet(QStringLiteral("2.0"), notes);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Sixty items would need far more height than this, so the exact figure shows that the area
    // stops growing with its content.
    EXPECT_EQ(sheet.findChild<QScrollArea*>(QStringLiteral("notesArea"))->height(), 340);
}

TEST(ReleaseNotesSheet, APictureOfEveryKindOfBlock) {
    const QString notes = QStringLiteral(
        "## What's new\n"
        "- **Faster** start-up, with *less* waiting\n"
        "- The `--quiet` switch\n"
        "Read [the full story](https://example.org/story) online.\n"
        "## Installing\n"
        "Not for users.\n"
        "## Fixed\n"
        "```\n"
        "orlune --version\n"
        "2.0.1\n"
        "```\n");
    ReleaseNotesSheet sheet(QStringLiteral("2.0.1"), notes);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QImage picture = sheet.grab().toImage();
    EXPECT_TRUE(isNotBlank(picture));
    // The variable must name an existing, writable folder. Unset, it reads as empty and the path
    // falls at the file system root.
    const QString path = qEnvironmentVariable("ORLUNE_BUILD_DIR") + QStringLiteral("/release-notes-sheet.png");
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

}  // namespace
