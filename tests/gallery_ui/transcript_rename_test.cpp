// Renaming a clip to the name its transcript suggested, inside the gallery
// tab: the sheet closes only when the file took the name, and the clip stays
// in the tab.
#include "gallery_fixture.h"

#include "library/gallery.h"
#include "services/transcription/transcript_sheet.h"
#include "services/transcription/transcription.h"
#include "support/net/loopback_http_server.h"
#include "support/picture_checks.h"
#include "support/services/backend_setup.h"
#include "ui/controls/capsule_button.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using State = Transcription::State;

// SetUp takes the sheet as far as an offered rename, so each test starts with “Beach Day” waiting
// for an answer. One clip is listed, the sheet is opened for it, a finished transcript is handed
// in, and the suggest button fetches the title from the loopback server.
class TranscriptRename : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url())));
        // Queued before the click that asks for it. The title has a space at either end, and the
        // question checked below shows it trimmed.
        server.enqueue(ScriptedReply::json(R"({"choices":[{"message":{"content":" Beach Day "}}]})"));
        movie = GalleryFixture::writeCapture(QStringLiteral("Orlune-300.mov"), 1'700'000'300);
        ASSERT_FALSE(movie.isEmpty());
        ASSERT_TRUE(fixture.refreshTo(1));
        GalleryScreen& tab = fixture.open();
        tab.controller().transcribe(fixture.shell.gallery.items().at(0));
        sheet = qobject_cast<TranscriptSheet*>(tab.sheetDialog());
        ASSERT_NE(sheet, nullptr);
        // Emitted by hand on the controller's own transcription, so the sheet gets its text
        // without waiting for a clip to be transcribed.
        Q_EMIT tab.controller().transcription().stateChanged(State::done(QStringLiteral("a day at the beach")));
        sheet->suggestButton()->click();
        ASSERT_TRUE(spinUntil([&] { return sheet->renameButton()->isVisible(); }));
        ASSERT_EQ(sheet->renameQuestion()->text(), QStringLiteral("Rename to “Beach Day”?"));
    }

    // Keeps the gallery's order and every listed file, so comparing it with a list of one name
    // also proves that nothing else is listed.
    QStringList listedNames() const {
        QStringList names;
        for (const GalleryItem& item : fixture.shell.gallery.items()) names << QFileInfo(item.url).fileName();
        return names;
    }

    // The server is declared first and so outlives the fixture, whose sheet sends it requests.
    LoopbackHttpServer server;
    GalleryFixture fixture;
    QString movie;
    // Closing may delete the sheet, and then the pointer turns null; waits for closing accept
    // either a null pointer or a hidden sheet.
    QPointer<TranscriptSheet> sheet;
};

// The title goes into the JSON as it stands, without escaping, so a quote or backslash in it would
// break the reply.
QByteArray titleReply(const QString& title) {
    return R"({"choices":[{"message":{"content":")" + title.toUtf8() + R"("}}]})";
}

// Asks the open sheet for a name, answered with `title`; true once the
// sheet has the answer.
bool suggest(LoopbackHttpServer& server, TranscriptSheet& sheet, const QString& title) {
    // The reply has to be queued before the click, or the request could arrive with nothing to
    // answer it.
    server.enqueue(ScriptedReply::json(titleReply(title)));
    sheet.suggestButton()->click();
    // The hidden thinking row marks the answer as received. This needs the click to show the row
    // before it returns, otherwise the wait would end at once.
    return spinUntil([&] { return !sheet.thinkingRow()->isVisible(); });
}

// The file takes the offered title with the clip's own extension, after
// "Orlune " where the title has no capture prefix; the sheet closes.
TEST_F(TranscriptRename, TheClipTakesTheOfferedNameAndTheSheetCloses) {
    sheet->renameButton()->click();
    EXPECT_TRUE(spinUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_FALSE(fixture.screen->controller().transcribing().has_value());
    EXPECT_FALSE(QFileInfo::exists(movie));
    EXPECT_EQ(QDir(QFileInfo(movie).path()).entryList(QDir::Files),
              QStringList{QStringLiteral("Orlune Beach Day.mov")});
    // The file on disk has its new name by now, but the gallery's list may follow later, so this
    // check waits.
    EXPECT_TRUE(spinUntil([&] { return listedNames() == QStringList{QStringLiteral("Orlune Beach Day.mov")}; }))
        << listedNames().join(u',').toStdString();
}

// Every renamed clip stays in the tab: the file on disk, by the title.
TEST(TranscriptRenames, TheRenamedClipStaysInTheTab) {
    // Stands apart from the TranscriptRename fixture because four clips in turn go through one
    // tab, with a server of its own and no rename offered beforehand.
    LoopbackHttpServer server;
    ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url())));
    GalleryFixture fixture;
    // The order counts: the last row finds “Orlune Steady Tone Test.mov” left by the first and
    // gets “ 2” added. “Trip/Day: 2” has both / and : turned into a hyphen, giving “Trip-Day- 2”,
    // while “Orlune-Beach Day” already has a prefix and gets no second one.
    const struct {
        const char* what;
        QString title;
        QString fileName;
    } cases[] = {
        {"a title without a prefix", QStringLiteral("Steady Tone Test"), QStringLiteral("Orlune Steady Tone Test.mov")},
        {"a title with one", QStringLiteral("Orlune-Beach Day"), QStringLiteral("Orlune-Beach Day.mov")},
        {"a title with / and :", QStringLiteral("Trip/Day: 2"), QStringLiteral("Orlune Trip-Day- 2.mov")},
        {"a title taken already", QStringLiteral("Steady Tone Test"), QStringLiteral("Orlune Steady Tone Test 2.mov")},
    };
    // Goes up by one for each row, so every clip has its own stamp and its own name, the first
    // being Orlune-1700000001.mov.
    qint64 written = 1'700'000'000;
    qsizetype clips = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        ++written;
        const QString clip = GalleryFixture::writeCapture(QStringLiteral("Orlune-%1.mov").arg(written), written);
        ASSERT_FALSE(clip.isEmpty());
        ASSERT_TRUE(fixture.refreshTo(++clips));
        // The first row opens the screen and the later ones reuse it, so the renamed clips gather
        // in the same tab.
        GalleryScreen& tab = fixture.screen ? *fixture.screen : fixture.open();
        GalleryItem item;
        // The clips renamed in earlier rows are listed as well, so the new one is found by its
        // path and not by its position.
        for (const GalleryItem& listed : fixture.shell.gallery.items())
            if (listed.url == clip) item = listed;
        tab.controller().transcribe(item);
        QPointer<TranscriptSheet> sheet = qobject_cast<TranscriptSheet*>(tab.sheetDialog());
        ASSERT_NE(sheet, nullptr);
        Q_EMIT tab.controller().transcription().stateChanged(State::done(QStringLiteral("a tone")));
        ASSERT_TRUE(suggest(server, *sheet, row.title));
        ASSERT_TRUE(sheet->renameButton()->isVisible());
        sheet->renameButton()->click();
        ASSERT_TRUE(spinUntil([&] { return !sheet || !sheet->isVisible(); }));

        const QString renamed = QFileInfo(clip).dir().filePath(row.fileName);
        EXPECT_TRUE(QFileInfo::exists(renamed)) << row.fileName.toStdString();
        EXPECT_FALSE(QFileInfo::exists(clip));
        EXPECT_TRUE(spinUntil([&] {
            const QList<GalleryItem>& items = fixture.shell.gallery.items();
            return std::ranges::any_of(items, [&](const GalleryItem& listed) { return listed.url == renamed; });
        })) << "the gallery lists the renamed clip";
        // The renamed clip takes the place of its old entry: a lost clip or one listed twice would
        // change the count.
        EXPECT_EQ(fixture.shell.gallery.items().size(), clips);
    }
    // Lets queued updates run before the window is grabbed, so that the picture shows the final
    // list.
    QCoreApplication::processEvents();
    EXPECT_TRUE(keepPicture(fixture.window->grab().toImage(), QStringLiteral("transcript_rename"),
                            QStringLiteral("renamed-clips-listed.png")));
}

// A name that cannot be a capture's file name is not offered: the sheet
// says why, in the gallery's words, and the clip keeps its name.
TEST_F(TranscriptRename, ANameThatCannotBeUsedIsToldAndNotOffered) {
    // The long title has 250 letters; with “Orlune ” and “.mov” the name would be 261 bytes, over
    // the 255 that Linux file systems usually allow. The message quotes only its first 40 letters.
    const struct {
        const char* what;
        QString title;
        QString said;
    } cases[] = {
        {"hidden", QStringLiteral(".profile"),
         QStringLiteral("“.profile” cannot be used as a name: a file whose name begins with “.” is hidden.")},
        {"too long", QString(250, u'a'),
         QStringLiteral("“%1…” is too long to be a file name.").arg(QString(40, u'a'))},
    };
    sheet->renameButton()->click();  // the clip's first rename, to "Orlune Beach Day"
    ASSERT_TRUE(spinUntil([&] { return !sheet || !sheet->isVisible(); }));
    ASSERT_TRUE(spinUntil([&] { return listedNames() == QStringList{QStringLiteral("Orlune Beach Day.mov")}; }));
    GalleryScreen& tab = *fixture.screen;
    tab.controller().transcribe(fixture.shell.gallery.items().at(0));
    // A second sheet, opened for the renamed clip; the fixture's own was used up by the first
    // rename and may be gone.
    QPointer<TranscriptSheet> again = qobject_cast<TranscriptSheet*>(tab.sheetDialog());
    ASSERT_NE(again, nullptr);
    Q_EMIT tab.controller().transcription().stateChanged(State::done(QStringLiteral("a day at the beach")));
    // Both titles go to the same sheet, so the second row also shows that asking again works after
    // a refusal.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(suggest(server, *again, row.title));
        EXPECT_FALSE(again->renameButton()->isVisible());
        EXPECT_TRUE(again->suggestButton()->isVisible()) << "another name may be asked for";
        EXPECT_TRUE(again->suggestionRefusedLabel()->isVisible());
        EXPECT_EQ(again->suggestionRefusedLabel()->text(), row.said);
        EXPECT_TRUE(keepPicture(again->grab().toImage(), QStringLiteral("transcript_rename"),
                                QStringLiteral("refused-%1.png").arg(QString::fromUtf8(row.what).replace(u' ', u'-'))));
    }
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Orlune Beach Day.mov")});
}

TEST_F(TranscriptRename, ARenameThatFailsKeepsTheSheetAndSaysSo) {
    ASSERT_TRUE(QFile::remove(movie));  // gone behind the gallery's back: the move cannot happen
    sheet->renameButton()->click();
    // Checked with no wait after the click, so the failure has to be shown before the click
    // returns.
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
