// Renaming a clip to the name its transcript suggested, inside the gallery
// tab: the sheet closes only when the file took the name.
#include "gallery_fixture.h"

#include "library/gallery.h"
#include "services/sheets/transcript_sheet.h"
#include "services/transcription.h"
#include "support/net/loopback_http_server.h"
#include "support/services/backend_setup.h"
#include "ui/controls/capsule_button.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using State = Transcription::State;

class TranscriptRename : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url())));
        server.enqueue(ScriptedReply::json(R"({"choices":[{"message":{"content":" Beach Day "}}]})"));
        movie = GalleryFixture::writeCapture(QStringLiteral("Orlune-300.mov"), 1'700'000'300);
        ASSERT_FALSE(movie.isEmpty());
        ASSERT_TRUE(fixture.refreshTo(1));
        GalleryScreen& tab = fixture.open();
        tab.controller().transcribe(fixture.shell.gallery.items().at(0));
        sheet = qobject_cast<TranscriptSheet*>(tab.sheetDialog());
        ASSERT_NE(sheet, nullptr);
        Q_EMIT tab.controller().transcription().stateChanged(State::done(QStringLiteral("a day at the beach")));
        sheet->suggestButton()->click();
        ASSERT_TRUE(spinUntil([&] { return sheet->renameButton()->isVisible(); }));
        ASSERT_EQ(sheet->renameQuestion()->text(), QStringLiteral("Rename to “Beach Day”?"));
    }

    QStringList listedNames() const {
        QStringList names;
        for (const GalleryItem& item : fixture.shell.gallery.items()) names << QFileInfo(item.url).fileName();
        return names;
    }

    LoopbackHttpServer server;
    GalleryFixture fixture;
    QString movie;
    QPointer<TranscriptSheet> sheet;
};

// The file is named exactly what the sheet offered, with the clip's own
// extension; a name without a capture prefix then leaves the tab.
TEST_F(TranscriptRename, TheClipTakesExactlyTheOfferedNameAndTheSheetCloses) {
    sheet->renameButton()->click();
    EXPECT_TRUE(spinUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_FALSE(fixture.screen->controller().transcribing().has_value());
    EXPECT_FALSE(QFileInfo::exists(movie));
    EXPECT_EQ(QDir(QFileInfo(movie).path()).entryList(QDir::Files),
              QStringList{QStringLiteral("Beach Day.mov")});
    ASSERT_TRUE(fixture.refreshTo(0));
}

TEST_F(TranscriptRename, ARenameThatFailsKeepsTheSheetAndSaysSo) {
    ASSERT_TRUE(QFile::remove(movie));  // gone behind the gallery's back: the move cannot happen
    sheet->renameButton()->click();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(fixture.screen->controller().transcribing().has_value());
    EXPECT_TRUE(sheet->renameFailureLabel()->isVisible());
    EXPECT_EQ(sheet->renameFailureLabel()->text(), QStringLiteral("Could not rename the clip."));
    // The offer stays, so the user sees what was refused and may try again.
    EXPECT_TRUE(sheet->renameButton()->isVisible());
    EXPECT_TRUE(sheet->renameButton()->isEnabled());
    EXPECT_EQ(sheet->renameQuestion()->text(), QStringLiteral("Rename to “Beach Day”?"));
}

}  // namespace
