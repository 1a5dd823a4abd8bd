/*
 * The one test here makes the Pictures folder unusable and takes two photos, to check that both
 * land in the fallback folder and that the user hears of the change only with the first. The
 * feedback texts are collected in order as the coordinator sends them, which makes the first and
 * the last message comparable.
 */
#include "coordinator_fixture.h"

#include "core/capture_file_naming.h"
#include "platform/files/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using FallbackFolderTest = CoordinatorFixture;

TEST_F(FallbackFolderTest, TheUserIsToldOnceWhereCapturesGoWhenPicturesCannotTakeThem) {
    // A plain file where the Pictures folder should be: nothing can be made in it.
    ASSERT_TRUE(QDir(QDir::homePath() + QStringLiteral("/Pictures")).removeRecursively());
    // Opening for writing creates the empty file that blocks the folder's name.
    QFile pictures(QDir::homePath() + QStringLiteral("/Pictures"));
    ASSERT_TRUE(pictures.open(QIODevice::WriteOnly));
    pictures.close();
    const QString fallback = XdgPaths::appData() + QStringLiteral("/Captures");
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    QStringList messages;
    QObject::connect(coordinator.get(), &CaptureCoordinator::feedbackChanged,
                     [&](const std::optional<CaptureFeedback>& feedback) {
                         // The signal also fires with no value when a message goes away; only real
                         // messages are kept.
                         if (feedback) messages.append(feedback->text);
                     });

    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());
    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());

    ASSERT_TRUE(coordinator->lastAsset());
    EXPECT_EQ(QFileInfo(coordinator->lastAsset()->url).absolutePath(), fallback);
    EXPECT_EQ(QDir(fallback).entryList({QStringLiteral("Orlune-*")}, QDir::Files).size(), 2);
    EXPECT_EQ(messages.first(),
              QStringLiteral("The Pictures folder cannot be written to, so captures now go to ") + fallback);
    EXPECT_EQ(messages.last(), QStringLiteral("Saved to Photos")) << "said once";
    // First and last alone would miss a repeat in between, so the whole list is searched.
    EXPECT_EQ(messages.filter(QStringLiteral("captures now go to")).size(), 1);
}

}  // namespace
