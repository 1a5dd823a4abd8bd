// The transcript sheet over a real transcription and a server of the test's
// own: what each state shows, copying, suggested names and their refusal.
#include "services/backend/backend_client.h"
#include "services/transcription/transcript_sheet.h"
#include "services/transcription/transcription.h"
#include "support/media/test_clips.h"
#include "support/net/loopback_http_server.h"
#include "support/quiet_period.h"
#include "support/services/backend_setup.h"
#include "support/spin_until.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/palette.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using State = Transcription::State;

// The title goes between the quotes unescaped, so it must hold no quote, backslash or line break,
// or the body stops being JSON. With the title Late the body reads
// {"choices":[{"message":{"content":"Late"}}]}.
QByteArray titleReply(const QString& title) {
    return R"({"choices":[{"message":{"content":")" + title.toUtf8() + R"("}}]})";
}

// Most tests put the sheet into a state with announce(), which needs neither a clip nor an export;
// the last one presses Transcribe and lets a real run supply the states. Title requests go to the
// loopback server, so a test queues its reply before it presses the suggest button.
class TranscriptSheetTest : public ::testing::Test {
protected:
    // The server's address exists only once the server does, so the configuration is written here,
    // after the members are constructed. A failed ASSERT in SetUp keeps the test body from
    // running.
    void SetUp() override { ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url()))); }

    // The default path needs no file behind it, as tests with announced states start no export.
    // The sheet is shown here because Qt reports a child of an unshown window as not visible,
    // which would defeat the isVisible() checks. The caller owns the sheet, so it is destroyed
    // before the fixture's client and transcription.
    std::unique_ptr<TranscriptSheet> open(const QString& path = QStringLiteral("/clips/Orlune-1.mov")) {
        GalleryItem item{path, {}, true, 1000};
        auto sheet = std::make_unique<TranscriptSheet>(item, transcription, client, TranscriptSheet::Hooks{refusing});
        sheet->show();
        return sheet;
    }

    // The sheet shows what the transcription announces.
    void announce(const State& state) { Q_EMIT transcription.stateChanged(state); }

    // Waits for the title request to end, however it ended.
    static bool answered(const TranscriptSheet& sheet) {
        // A hidden row also means that nothing has been asked yet. Call this after the press,
        // which shows the row at once; called earlier, the wait would end immediately.
        return spinUntil([&] { return !sheet.thinkingRow()->isVisible(); });
    }

    // The order of these members matters: transcription is built from client, and destruction runs
    // in reverse, so transcription goes before client and client before server.
    LoopbackHttpServer server;
    BackendClient client;
    Transcription transcription{client};
    // Refuses the names a gallery would: hidden ones.
    std::function<std::optional<QString>(const QString&)> refusing = [](const QString& title) {
        // ".hidden" yields "Hidden: .hidden", which the sheet is expected to show word for word;
        // "Beach Day" yields nullopt and may be offered. An empty title passes here too, so its
        // refusal does not come from this hook.
        return title.startsWith(u'.') ? std::optional(QStringLiteral("Hidden: ") + title) : std::nullopt;
    };
};

TEST_F(TranscriptSheetTest, EachStateShowsItsContentAndFooter) {
    const struct {
        const char* what;
        State state;
        const char* close;
        bool transcribe, copy, consent, busy, transcript, problem;
        const char* busyText;
    } cases[] = {
        {"idle", State::idle(), "Cancel", true, false, true, false, false, false, ""},
        {"extracting", State::extracting(), "Cancel", false, false, false, true, false, false, "Reading the clip…"},
        {"uploading", State::uploading(), "Cancel", false, false, false, true, false, false, "Transcribing…"},
        {"done", State::done(QStringLiteral("hi")), "Done", false, true, false, false, true, false, ""},
        {"failed", State::failed(QStringLiteral("It went wrong.")), "Done", false, false, false, false, false, true, ""},
    };
    auto sheet = open();
    // One sheet passes through the rows in turn, so each row also proves that the content of the
    // row before it has gone. The two busy rows stand next to each other, which shows that the
    // label's text changes while it stays visible.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        announce(row.state);
        EXPECT_EQ(sheet->closeButton()->text(), QString::fromUtf8(row.close));
        EXPECT_EQ(sheet->transcribeButton()->isVisible(), row.transcribe);
        EXPECT_EQ(sheet->copyButton()->isVisible(), row.copy);
        EXPECT_EQ(sheet->consent()->isVisible(), row.consent);
        EXPECT_EQ(sheet->busyLabel()->isVisible(), row.busy);
        // The label is hidden in the other states, and what text it then holds is left open.
        if (row.busy) {
            EXPECT_EQ(sheet->busyLabel()->text(), QString::fromUtf8(row.busyText));
        }
        EXPECT_EQ(sheet->transcriptArea()->isVisible(), row.transcript);
        EXPECT_EQ(sheet->problemLabel()->isVisible(), row.problem);
        EXPECT_EQ(sheet->width(), TranscriptSheet::kWidth);
    }
    // These two checks rely on "failed" being the last row of the table: its message is still on
    // the sheet. A row added after it would break them.
    EXPECT_EQ(sheet->problemLabel()->text(), QStringLiteral("It went wrong."));
    EXPECT_EQ(sheet->problemLabel()->palette().color(QPalette::WindowText), Palette::recording());
    // Going back from failed to done brings the transcript in again on the same sheet.
    announce(State::done(QStringLiteral("hi")));
    EXPECT_EQ(sheet->transcriptLabel()->text(), QStringLiteral("hi"));
    EXPECT_TRUE(sheet->suggestButton()->isVisible());
    EXPECT_TRUE(sheet->transcriptLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(TranscriptSheetTest, TheConsentSpeaksOfThisComputer) {
    auto sheet = open();
    QStringList texts;
    // The search goes through nested children too, and contains() compares whole strings, so one
    // label must hold exactly this sentence.
    for (const QLabel* label : sheet->consent()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("The picture never leaves this computer — only the audio.")));
}

TEST_F(TranscriptSheetTest, CopyLeavesExactlyTheTranscript) {
    // The old text makes a copy that does nothing fail the test. The line break in the transcript
    // shows that the text is copied without being joined into one line.
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    auto sheet = open();
    announce(State::done(QStringLiteral("We walked\nto the beach.")));
    sheet->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("We walked\nto the beach."));
}

TEST_F(TranscriptSheetTest, ASuggestedNameIsOfferedAndRenamedOnce) {
    // The spaces around the name are deliberate: the question, the signal and suggestion() must
    // all carry "Beach Day" without them.
    server.enqueue(ScriptedReply::json(titleReply(QStringLiteral(" Beach Day "))));
    auto sheet = open();
    announce(State::done(QStringLiteral("a day at the beach")));
    QSignalSpy renames(sheet.get(), &TranscriptSheet::renameRequested);
    sheet->suggestButton()->click();
    // Checked straight after the press, with no turn of the event loop, so the row has to replace
    // the button within the click itself.
    EXPECT_TRUE(sheet->thinkingRow()->isVisible());
    EXPECT_FALSE(sheet->suggestButton()->isVisible());
    ASSERT_TRUE(answered(*sheet));
    ASSERT_TRUE(sheet->renameButton()->isVisible());
    EXPECT_EQ(sheet->renameQuestion()->text(), QStringLiteral("Rename to “Beach Day”?"));
    sheet->renameButton()->click();
    // The first press disables the button, and Qt's click() does nothing on a disabled button, so
    // the signal is sent once.
    sheet->renameButton()->click();
    ASSERT_EQ(renames.size(), 1);
    EXPECT_EQ(renames.at(0).at(0).toString(), QStringLiteral("Beach Day"));
    EXPECT_EQ(sheet->suggestion(), QStringLiteral("Beach Day")) << "the offer stays until the gallery answers";
    EXPECT_FALSE(sheet->renameButton()->isEnabled());

    // Stands in for a gallery that could not rename. The button has to be enabled again, or the
    // user could not retry the name still on offer.
    sheet->showRenameFailure();
    EXPECT_TRUE(sheet->renameButton()->isVisible()) << "a refusal keeps the rename row";
    EXPECT_TRUE(sheet->renameButton()->isEnabled());
    EXPECT_TRUE(sheet->renameFailureLabel()->isVisible());
    EXPECT_EQ(sheet->renameFailureLabel()->text(), QStringLiteral("Could not rename the clip."));
    EXPECT_EQ(sheet->renameFailureLabel()->palette().color(QPalette::WindowText), Palette::recording());
    EXPECT_TRUE(sheet->isVisible()) << "the sheet itself never closes on a rename";
}

// A name the gallery would refuse is not offered: the sheet says why and
// brings the button back. A request that failed says nothing.
TEST_F(TranscriptSheetTest, ANameThatCannotBeUsedIsNotOfferedAndTheSheetSaysWhy) {
    const struct {
        const char* what;
        ScriptedReply reply;
        QString said;
    } cases[] = {
        {"an empty name", ScriptedReply::json(titleReply(QString())), QStringLiteral("The suggested name was empty.")},
        {"a hidden name", ScriptedReply::json(titleReply(QStringLiteral(".hidden"))), QStringLiteral("Hidden: .hidden")},
        {"refused", ScriptedReply::json(R"({"error":"no"})", 401), QString()},
    };
    // The rows share one sheet, so each must leave the suggest button ready for the next press.
    // The last row also needs the message of the hidden name cleared, as a failed request shows
    // none.
    auto sheet = open();
    announce(State::done(QStringLiteral("words")));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        server.enqueue(row.reply);
        sheet->suggestButton()->click();
        ASSERT_TRUE(answered(*sheet));
        EXPECT_TRUE(sheet->suggestButton()->isVisible());
        EXPECT_FALSE(sheet->renameButton()->isVisible());
        EXPECT_FALSE(sheet->renameFailureLabel()->isVisible());
        EXPECT_EQ(sheet->suggestionRefusedLabel()->isVisible(), !row.said.isEmpty());
        if (!row.said.isEmpty()) {
            EXPECT_EQ(sheet->suggestionRefusedLabel()->text(), row.said);
            EXPECT_EQ(sheet->suggestionRefusedLabel()->palette().color(QPalette::WindowText), Palette::recording());
        }
    }
    // Three presses make three requests: the 401 is not retried.
    EXPECT_EQ(server.requestCount(), static_cast<qsizetype>(std::size(cases)));
}

TEST_F(TranscriptSheetTest, AnAnswerAfterClosingIsDropped) {
    ScriptedReply held = ScriptedReply::json(titleReply(QStringLiteral("Late")));
    held.hold = true;
    server.enqueue(held);
    auto sheet = open();
    announce(State::done(QStringLiteral("words")));
    sheet->suggestButton()->click();
    // The request must have reached the server before the sheet closes; otherwise the test could
    // pass without a late answer ever being due.
    ASSERT_TRUE(server.waitForRequests(1));
    sheet->closeButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    server.release();
    // Closing only hides the sheet, and the test still owns it, so suggestion() can be read while
    // the released answer has half a second to arrive.
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(500), [&] { return sheet->suggestion().has_value(); }));
}

TEST_F(TranscriptSheetTest, LongTextsStayWithinTheSheet) {
    // The name starts with 7 characters and grows by 4 until it has at least 116: 28 rounds give
    // 119, or 123 with ".mov".
    QString name = QStringLiteral("Orlune-");
    while (name.size() < 116) name += QStringLiteral("long");
    auto sheet = open(QStringLiteral("/clips/") + name + QStringLiteral(".mov"));
    QStringList words;
    for (int word = 0; word < 4000; ++word) words << QStringLiteral("word%1").arg(word % 97);
    announce(State::done(words.join(u' ')));
    // Lets pending layout work run before heights and widths are read.
    QCoreApplication::processEvents();
    EXPECT_LE(sheet->transcriptArea()->height(), TranscriptSheet::kTranscriptMaxHeight);
    EXPECT_GT(sheet->transcriptArea()->height(), 100);
    EXPECT_EQ(sheet->width(), TranscriptSheet::kWidth);
    const QString shown = sheet->fileNameLabel()->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".mov"))) << shown.toStdString();
    // The ellipsis, together with the ending checked above, shows that the name is shortened
    // before its suffix, so the file type stays readable.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(sheet->fileNameLabel()->fontMetrics().horizontalAdvance(shown), sheet->fileNameLabel()->width());
}

// A real run: Cancel while the sound waits at the backend closes the sheet;
// the run goes on and its answer reaches the transcription alone.
TEST_F(TranscriptSheetTest, CancelWhileUploadingClosesAndTheRunGoesOn) {
    ScriptedReply held = ScriptedReply::json(R"({"text":"later"})");
    held.hold = true;
    server.enqueue(held);
    TestClips::Plan plan;
    plan.seconds = 1;
    plan.audioChannels = 1;
    plan.soundCodec = TestClips::Plan::SoundCodec::aac;
    const QString clip = QDir::home().filePath(QStringLiteral("tone.mov"));
    ASSERT_TRUE(TestClips::make(clip, plan));
    auto sheet = open(clip);
    sheet->transcribeButton()->click();
    // Waits on the transcription's own state, since announce() plays no part here. The long limit
    // leaves room for the real export that comes before the upload.
    ASSERT_TRUE(spinUntil([&] { return transcription.state() == State::uploading(); }, std::chrono::seconds(60)));
    EXPECT_EQ(sheet->busyLabel()->text(), QStringLiteral("Transcribing…"));
    sheet->closeButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    server.release();
    ASSERT_TRUE(spinUntil([&] { return transcription.state() == State::done(QStringLiteral("later")); }));
}

}  // namespace
