// A problem report whose folder has no room left: the report is only as safe
// as its delivery. Sent, the sheet closes and thanks; neither saved nor sent,
// the sheet stays open with the text and says it could not be kept, and
// nothing of the report is left for a later start.
#include "services/backend/backend_client.h"
#include "services/problem_reports/feedback_store.h"
#include "services/problem_reports/feedback_sheet.h"
#include "support/net/loopback_http_server.h"
#include "support/picture_checks.h"
#include "support/services/backend_setup.h"
#include "support/small_file_system.h"
#include "support/spin_until.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/palette.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

// Fills the folder's file system to the last byte.
void fill(const QString& folder) {
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    while (filler.write(block.left(512)) == 512 && filler.flush()) {
    }
}

// A folder no report can be saved in: a full file system of its own, or,
// where none can be mounted, a folder under a plain file.
class UnsavableFolder {
public:
    UnsavableFolder() {
        const QString mounted = QDir::homePath() + QStringLiteral("/full");
        QDir().mkpath(mounted);
        disk_ = SmallFileSystem::mount(mounted, 256 * 1024);
        if (disk_) {
            path = mounted;
            fill(mounted);
            return;
        }
        std::cout << "No small file system could be mounted: a folder under a plain file stands in.\n";
        QFile blocker(QDir::homePath() + QStringLiteral("/blocked"));
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        path = blocker.fileName() + QStringLiteral("/Tamsel");
    }

    QString path;

private:
    std::unique_ptr<SmallFileSystem> disk_;
};

enum class Backend { notSetUp, failing, accepting };

TEST(FeedbackNotKept, AReportIsOnlyAsSafeAsItsDelivery) {
    const struct {
        const char* what;
        Backend backend;
        bool closes;
        QString reason;  // a piece of what the sheet says; empty when it closes
    } cases[] = {
        {"no backend set up", Backend::notSetUp, false, QStringLiteral("not set up on this computer")},
        {"the backend fails", Backend::failing, false, QStringLiteral("The server replied 500.")},
        {"the backend takes it", Backend::accepting, true, QString()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        LoopbackHttpServer server;
        QFile::remove(BackendConfiguration::filePath());
        if (row.backend != Backend::notSetUp) {
            ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url())));
            server.enqueue(row.backend == Backend::failing ? ScriptedReply::json("{}", 500)
                                                           : ScriptedReply::json(R"({"id":"a"})", 201));
        }
        const UnsavableFolder folder;
        BackendClient client;
        FeedbackStore store{client, folder.path};
        FeedbackSheet sheet(store);
        sheet.show();
        QSignalSpy thanks(&sheet, &FeedbackSheet::sent);
        const QString issue = QStringLiteral("The export stopped halfway.\nTwice.");
        sheet.issueField()->setPlainText(issue);
        sheet.sendButton()->click();

        ASSERT_TRUE(spinUntil([&] { return !sheet.isVisible() || sheet.sendButton()->isEnabled(); }))
            << "the report settles";
        EXPECT_EQ(sheet.isVisible(), !row.closes);
        EXPECT_EQ(thanks.size(), row.closes ? 1 : 0);
        EXPECT_EQ(server.requestCount(), row.backend == Backend::notSetUp ? 0 : 1);
        if (row.closes) continue;

        EXPECT_EQ(sheet.issueField()->toPlainText(), issue) << "the text stays for the user";
        const QString said = sheet.problem()->text();
        EXPECT_TRUE(sheet.problem()->isVisible());
        EXPECT_TRUE(said.startsWith(QStringLiteral("This report could not be kept."))) << said.toStdString();
        EXPECT_TRUE(said.contains(row.reason)) << said.toStdString();
        EXPECT_EQ(sheet.problem()->palette().color(QPalette::WindowText), Palette::recording());
        EXPECT_TRUE(store.entries().isEmpty()) << "a report not kept is not in the list";
        EXPECT_FALSE(QFile::exists(store.fileName()));
        EXPECT_TRUE(FeedbackStore(client, folder.path).entries().isEmpty()) << "nothing for a later start";
        EXPECT_TRUE(keepPicture(sheet.grab().toImage(), QStringLiteral("feedback_not_kept"),
                                QStringLiteral("%1.png").arg(QString::fromUtf8(row.what).replace(u' ', u'-'))));
    }
}

}  // namespace
