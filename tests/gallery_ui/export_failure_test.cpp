// An export that fails says what failed and why: it counts the photos only
// (a selected video is skipped on purpose, it does not fail) and gives the
// first failure's reason, so that "2 of 3 could not be exported." with a
// video among the three and no reason is never shown again.
#include "support/fakes/fake_file_manager.h"

#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "editing/batch_export.h"
#include "gallery_ui/gallery_controller.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "services/backend/backend_client.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/media/test_media.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

class ExportFailureTest : public ::testing::Test {
protected:
    // Captures in the output folder, newest first by their order in `kinds`:
    // "p" a photo, "v" a movie, "x" a .jpg file that is no picture.
    void writeCaptures(const QString& kinds) {
        const QDir output(CaptureFileNaming::outputDirectory());
        for (const QString& name : output.entryList(QDir::Files)) QFile::remove(output.filePath(name));
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const QChar kind = kinds.at(i);
            const QString path =
                output.filePath(QStringLiteral("Orlune-%1.%2").arg(i).arg(QLatin1String(kind == 'v' ? "mov" : "jpg")));
            if (kind == 'v') {
                ASSERT_TRUE(TestMedia::writeMovie(path, QSize(160, 120), 6));
            } else if (kind == 'x') {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("this is not a picture\n");
            } else {
                ASSERT_TRUE(TestMedia::writeJpeg(path, TestMedia::picture(QSize(64, 48), Qt::darkYellow)));
            }
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'100 - i, Qt::UTC),
                             QFileDevice::FileModificationTime);
        }
        gallery.refresh();
        ASSERT_TRUE(spinUntil([&] { return gallery.items().size() == kinds.size(); }));
    }

    // Exports every capture into `folder` and waits for the end.
    GalleryController& exportAll(const QString& folder) {
        GalleryController::Hooks hooks;
        hooks.chooseFolder = [folder](const QString&, const QString&, const GalleryController::FolderChosen& chosen) {
            chosen(folder);
        };
        controller = std::make_unique<GalleryController>(
            GalleryController::Models{gallery, library, preferences, photos, backend}, std::move(hooks));
        controller->toggleSelecting();
        controller->selectAll();
        controller->exportSelection();
        EXPECT_TRUE(spinUntil([&] { return !controller->exporting(); }, std::chrono::seconds(60)));
        return *controller;
    }

    ScopedTimeScale fast{0.01};
    OpenedUrls opened;  // a file shown when no file manager answers stays in the test
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakePhotosBackend photos;
    PhotoLibrary library{photos};
    Gallery gallery;
    BackendClient backend;
    std::unique_ptr<GalleryController> controller;
    QTemporaryDir exportFolder;
};

TEST_F(ExportFailureTest, TheMessageCountsPhotosOnlyAndGivesTheFirstReason) {
    const QString unreadable = QStringLiteral("The photo could not be read: The image could not be opened.");
    const struct {
        const char* selection;
        const char* kinds;
        QString message;
        int written;
    } table[] = {
        {"two broken photos and a movie", "xxv",
         QStringLiteral("2 of 2 photos could not be exported. Orlune-0.jpg: ") + unreadable, 0},
        {"a movie first, two of three photos broken", "vpxx",
         QStringLiteral("2 of 3 photos could not be exported. Orlune-2.jpg: ") + unreadable, 1},
        {"one broken photo beside a movie", "vx", QStringLiteral("Orlune-1.jpg: ") + unreadable, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.selection);
        for (const QString& name : QDir(exportFolder.path()).entryList(QDir::Files))
            QFile::remove(QDir(exportFolder.path()).filePath(name));
        writeCaptures(QString::fromLatin1(row.kinds));
        GalleryController& tab = exportAll(exportFolder.path());
        EXPECT_EQ(tab.exportMessage(), row.message) << qPrintable(tab.exportMessage().value_or(QString()));
        EXPECT_EQ(QDir(exportFolder.path()).entryList(QDir::Files).size(), row.written);
        EXPECT_FALSE(tab.selecting());
    }
}

TEST_F(ExportFailureTest, AFolderThatCannotTakeTheFilesSaysWhy) {
    writeCaptures(QStringLiteral("pvp"));
    // The chosen folder went away between the choice and the export.
    const QString gone = exportFolder.path() + QStringLiteral("/gone");
    GalleryController& tab = exportAll(gone);
    const QStringList& failures = tab.batch().failures();
    ASSERT_EQ(failures.size(), 2);
    ASSERT_TRUE(failures.first().startsWith(QStringLiteral("Orlune-0.jpg: "))) << failures.first().toStdString();
    EXPECT_GT(failures.first().size(), QStringLiteral("Orlune-0.jpg: ").size()) << "a reason follows the name";
    EXPECT_EQ(tab.exportMessage(), QStringLiteral("2 of 2 photos could not be exported. ") + failures.first());
    EXPECT_FALSE(QFileInfo::exists(gone));
}

}  // namespace
