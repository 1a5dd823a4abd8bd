// The question before deleting the selected captures says what happens to
// them once: where the files go and, with the scope "both", that their copies
// in the photo library go too.
#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "gallery_ui/gallery_controller.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "services/backend/backend_client.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/media/test_media.h"
#include "support/spin_until.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using Confirmation = GalleryController::Confirmation;

// Both scopes are asked about through one controller and one selection. The confirm hook only
// records each question, so the wording can be read without a deletion taking place.
TEST(BulkDeleteMessage, SaysEachThingOnce) {
    ScopedTimeScale fast(0.01);
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    FakePhotosBackend photos;
    PhotoLibrary library(photos);
    Gallery gallery;
    BackendClient backend;
    for (const char* name : {"Orlune-100.jpg", "Orlune-200.jpg"}) {
        ASSERT_TRUE(TestMedia::writeJpeg(QDir(CaptureFileNaming::outputDirectory()).filePath(QLatin1String(name)),
                                         TestMedia::picture(QSize(64, 48), Qt::darkCyan)));
    }
    // selectAll() further down can only take captures the gallery already lists, so the test waits
    // for both files; the "2" in "Delete 2 captures" depends on it.
    gallery.refresh();
    ASSERT_TRUE(spinUntil([&] { return gallery.items().size() == 2; }));

    // Declared before the controller because the hook keeps a reference to this list; locals are
    // destroyed in reverse order, so the list outlives the hook.
    QList<Confirmation> questions;
    GalleryController::Hooks hooks;
    // The second argument, the callback, is left unnamed and never called, so the first question
    // leaves both files and the selection in place for the second.
    hooks.confirm = [&questions](const Confirmation& question, std::function<void()>) { questions.append(question); };
    GalleryController tab(GalleryController::Models{gallery, library, preferences, photos, backend}, std::move(hooks));
    tab.toggleSelecting();
    tab.selectAll();

    const struct {
        DeleteScope scope;
        QString message;
    } cases[] = {
        {DeleteScope::both, QStringLiteral("They move to Recently Deleted, and their copies in your photo library are removed as well.")},
        {DeleteScope::orluneOnly, QString()},
    };
    for (const auto& each : cases) {
        preferences.setDeleteScope(each.scope);
        tab.askToDeleteSelection();
        ASSERT_FALSE(questions.isEmpty());
        const QString message = questions.last().message;
        EXPECT_EQ(message, each.message) << static_cast<int>(each.scope);
        EXPECT_EQ(questions.last().confirm, QStringLiteral("Delete 2 captures")) << static_cast<int>(each.scope);
        // No sentence, and no part of one, is said twice.
        for (const QString& words : {QStringLiteral("Recently Deleted"), QStringLiteral("photo library"),
                                     QStringLiteral("Photos library"), QStringLiteral("as well")}) {
            // Matching ignores case. "photo library" does not match inside "Photos library", which
            // is why the list has both spellings. An empty message counts 0 and passes.
            EXPECT_LE(message.count(words, Qt::CaseInsensitive), 1) << static_cast<int>(each.scope) << ": " << qPrintable(message);
        }
        // The lookbehind splits after a full stop without consuming it, so "A. B." becomes "A."
        // and "B.".
        const QStringList sentences =
            message.split(QRegularExpression(QStringLiteral("(?<=\\.)\\s+")), Qt::SkipEmptyParts);
        // The set drops duplicates, so a repeated sentence makes it smaller than the list: "A. A."
        // gives 1 against 2.
        EXPECT_EQ(QSet<QString>(sentences.begin(), sentences.end()).size(), sentences.size())
            << static_cast<int>(each.scope);
    }
}

}  // namespace
