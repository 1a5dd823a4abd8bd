// A backend that is not set up on this computer is no outage: the transcript
// sheet says so, and why, before anything is sent and offers no Transcribe;
// the report sheet says before Send that the report stays here, keeps it
// unsent and thanks no one. Nothing reaches the server of the test's own.
#include "services/backend/backend_client.h"
#include "services/problem_reports/feedback_store.h"
#include "services/problem_reports/feedback_sheet.h"
#include "services/transcription/transcript_sheet.h"
#include "services/transcription/transcription.h"
#include "support/net/loopback_http_server.h"
#include "support/quiet_period.h"
#include "support/services/backend_setup.h"
#include "support/spin_until.h"
#include "ui/controls/capsule_button.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

struct SetUpCase {
    const char* what;
    std::function<bool(const QUrl& server)> prepare;
    // A piece of the reason the sheet shows; empty: the backend is set up.
    QString reason;
};

// Each case starts from no file at all: writing through an earlier case's
// link would leave the link.
std::vector<SetUpCase> setUpCases() {
    return {
        {"missing", [](const QUrl&) { return true; }, QStringLiteral("it does not exist")},
        {"open to others", [](const QUrl& url) { return BackendSetup::write(BackendSetup::configuration(url), 0644); },
         QStringLiteral("chmod 600")},
        {"a link",
         [](const QUrl& url) {
             const QString real = QDir::home().filePath(QStringLiteral("real-backend.json"));
             QFile file(real);
             if (!file.open(QIODevice::WriteOnly) || file.write(BackendSetup::configuration(url)) < 0) return false;
             file.close();
             QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner);
             QDir().mkpath(QFileInfo(BackendConfiguration::filePath()).path());
             return QFile::link(real, BackendConfiguration::filePath());
         },
         QStringLiteral("symbolic link")},
        {"set up", [](const QUrl& url) { return BackendSetup::write(BackendSetup::configuration(url)); }, QString()},
    };
}

TEST(BackendNotSetUp, TheTranscriptSheetSaysSoBeforeAnythingIsSent) {
    LoopbackHttpServer server;
    for (const SetUpCase& row : setUpCases()) {
        SCOPED_TRACE(row.what);
        QFile::remove(BackendConfiguration::filePath());
        ASSERT_TRUE(row.prepare(server.url()));
        const bool setUp = row.reason.isEmpty();
        BackendClient client;
        Transcription transcription{client};
        TranscriptSheet sheet(GalleryItem{QStringLiteral("/clips/Orlune-1.mov"), {}, true, 1000}, transcription, client,
                              {});
        sheet.show();

        EXPECT_EQ(sheet.notSetUp()->isVisible(), !setUp);
        EXPECT_EQ(sheet.consent()->isVisible(), setUp);
        EXPECT_EQ(sheet.transcribeButton()->isVisible(), setUp);
        EXPECT_EQ(sheet.closeButton()->text(), setUp ? QStringLiteral("Cancel") : QStringLiteral("Done"));
        if (!setUp) {
            EXPECT_TRUE(sheet.notSetUpReason()->text().contains(QStringLiteral("backend.json")))
                << sheet.notSetUpReason()->text().toStdString();
            EXPECT_TRUE(sheet.notSetUpReason()->text().contains(row.reason))
                << sheet.notSetUpReason()->text().toStdString();
            // A press that reached the hidden button anyway sends nothing.
            sheet.transcribeButton()->click();
            EXPECT_EQ(transcription.state().kind(), Transcription::State::Kind::idle);
        }
    }
    EXPECT_TRUE(nothingHappensWithin(300ms, [&] { return server.requestCount() > 0; }));
}

TEST(BackendNotSetUp, AReportIsKeptUnsentAndTheSheetSaidSoBeforeSend) {
    LoopbackHttpServer server;
    int round = 0;
    for (const SetUpCase& row : setUpCases()) {
        SCOPED_TRACE(row.what);
        QFile::remove(BackendConfiguration::filePath());
        ASSERT_TRUE(row.prepare(server.url()));
        const bool setUp = row.reason.isEmpty();
        BackendClient client;
        FeedbackStore store{client, QDir::homePath() + QStringLiteral("/data%1").arg(++round)};
        FeedbackSheet sheet(store);
        sheet.show();
        QSignalSpy thanks(&sheet, &FeedbackSheet::sent);
        std::optional<BackendError::Kind> failure;
        QObject::connect(&store, &FeedbackStore::deliveryFailed,
                         [&](const BackendError& error) { failure = error.kind(); });

        EXPECT_EQ(sheet.delivers(), setUp);
        EXPECT_EQ(sheet.note()->text().contains(QStringLiteral("kept here and not sent")), !setUp)
            << sheet.note()->text().toStdString();
        sheet.issueField()->setPlainText(QStringLiteral("it broke"));
        sheet.sendButton()->click();

        EXPECT_FALSE(sheet.isVisible());
        ASSERT_EQ(store.entries().size(), 1) << "the report is recorded either way";
        EXPECT_EQ(thanks.size(), setUp ? 1 : 0);
        if (setUp) {
            ASSERT_TRUE(server.waitForRequests(1));
        } else {
            ASSERT_TRUE(spinUntil([&] { return failure.has_value(); }));
            EXPECT_EQ(failure, BackendError::Kind::notConfigured);
            EXPECT_FALSE(store.entries().at(0).sent);
        }
    }
}

// A file missing or refused when the client last read it is read again as
// the next sheet opens: a user who mends it needs no restart. One read well
// is kept.
TEST(BackendNotSetUp, ASheetOpenedAfterTheFileIsMendedFindsItSetUp) {
    LoopbackHttpServer server;
    const struct {
        const char* what;
        std::function<bool()> spoil;
        std::function<bool()> mend;
    } cases[] = {
        {"missing, then made", [] { return true; },
         [&] { return BackendSetup::write(BackendSetup::configuration(server.url())); }},
        {"open to others, then made private",
         [&] { return BackendSetup::write(BackendSetup::configuration(server.url()), 0644); },
         [] { return QFile::setPermissions(BackendConfiguration::filePath(), QFile::ReadOwner | QFile::WriteOwner); }},
    };
    int round = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        QFile::remove(BackendConfiguration::filePath());
        ASSERT_TRUE(row.spoil());
        BackendClient client;
        Transcription transcription{client};
        FeedbackStore store{client, QDir::homePath() + QStringLiteral("/mended%1").arg(++round)};
        const GalleryItem clip{QStringLiteral("/clips/Orlune-1.mov"), {}, true, 1000};
        {
            TranscriptSheet before(clip, transcription, client, {});
            before.show();
            EXPECT_TRUE(before.notSetUp()->isVisible());
            EXPECT_FALSE(FeedbackSheet(store).delivers());
        }
        ASSERT_TRUE(row.mend());
        {
            TranscriptSheet after(clip, transcription, client, {});
            after.show();
            EXPECT_FALSE(after.notSetUp()->isVisible());
            EXPECT_TRUE(after.transcribeButton()->isVisible());
            EXPECT_TRUE(FeedbackSheet(store).delivers());
        }
        // Read well, the file is kept: spoiling it now changes nothing.
        QFile::remove(BackendConfiguration::filePath());
        TranscriptSheet kept(clip, transcription, client, {});
        kept.show();
        EXPECT_TRUE(kept.transcribeButton()->isVisible());
    }
}

}  // namespace
