// The problem-report form over a real store and a server of the test's own:
// when Send is offered, what sending and cancelling leave behind, the image.
#include "services/backend/backend_client.h"
#include "services/problem_reports/feedback_sheet.h"
#include "services/problem_reports/feedback_store.h"
#include "support/net/loopback_http_server.h"
#include "support/services/backend_setup.h"
#include "ui/controls/capsule_button.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the report form through its own fields and buttons and then looks at three places: the
// sheet, the store's entries and folder, and the requests that reached the server. SetUp points
// the backend configuration at the fixture's server before a test opens a sheet. Every sheet from
// open() shares the one store, so a second sheet shows whether anything typed into the first is
// carried over. The file chooser is replaced by a hook that answers with the fixture's `chosen`.
class FeedbackSheetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url()))); }

    // A sheet whose chooser answers with `chosen`.
    std::unique_ptr<FeedbackSheet> open() {
        // The hook captures the fixture and reads `chosen` when it is called, not when the sheet
        // is built, so a test can change the answer between two clicks on the same sheet.
        auto sheet = std::make_unique<FeedbackSheet>(
            store, nullptr, FeedbackSheet::Hooks{[this](QWidget*) { return chosen; }});
        sheet->show();
        return sheet;
    }

    // Saves a real, decodable image, which the preview needs; a repeated call overwrites the same
    // file.
    static QString png() {
        const QString path = QDir::home().filePath(QStringLiteral("shot.png"));
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    LoopbackHttpServer server;
    BackendClient client;
    // Has to stay above `store`: members are initialised in the order of their declaration, and
    // the store is built from this path.
    const QString folder = QDir::homePath() + QStringLiteral("/data/Tamsel");
    FeedbackStore store{client, folder};
    // Empty stands for a chooser the user cancelled, which is also the state each test starts in.
    std::optional<QString> chosen;
};

TEST_F(FeedbackSheetTest, SendIsOfferedOnlyForAVisibleDescription) {
    // White space alone does not count, but it does no harm around a visible character: "\t\n x"
    // is enough because of its x.
    const struct {
        const char* issue;
        bool enabled;
    } cases[] = {{"", false}, {"  \n", false}, {"\t\n x", true}, {"it broke", true}};
    auto sheet = open();
    // With the name already filled in, the first two rows also show that a name alone does not
    // enable Send.
    sheet->nameField()->setText(QStringLiteral("Ann"));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.issue);
        sheet->issueField()->setPlainText(QString::fromUtf8(row.issue));
        EXPECT_EQ(sheet->sendButton()->isEnabled(), row.enabled);
    }
}

TEST_F(FeedbackSheetTest, SendingRecordsTheReportClosesAndThenAnnouncesIt) {
    auto sheet = open();
    QStringList order;
    QObject::connect(sheet.get(), &QDialog::finished, [&] { order << "closed"; });
    QObject::connect(sheet.get(), &FeedbackSheet::sent, [&] { order << "sent"; });
    sheet->issueField()->setPlainText(QStringLiteral("it broke"));
    sheet->sendButton()->click();
    // Checked straight after the click without running an event loop, so both signals have to come
    // from within the click itself, the closing first. Neither waits for the server's answer.
    EXPECT_EQ(order, (QStringList{"closed", "sent"}));
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries().at(0).name, QString());
    EXPECT_EQ(store.entries().at(0).issue, QStringLiteral("it broke"));
    ASSERT_TRUE(server.waitForRequests(1));

    // The store now holds a report, yet a new sheet must start blank and with Send disabled.
    auto again = open();
    EXPECT_TRUE(again->nameField()->text().isEmpty());
    EXPECT_TRUE(again->issueField()->toPlainText().isEmpty());
    EXPECT_FALSE(again->attachment());
    EXPECT_FALSE(again->sendButton()->isEnabled());
    EXPECT_EQ(again->width(), 440);
}

TEST_F(FeedbackSheetTest, AnImageIsShownReplacedAndRemoved) {
    const QString picture = png();
    const QString notAnImage = QDir::home().filePath(QStringLiteral("notes.png"));
    // Plain text under a .png name, so that only decoding the content can tell it is no image.
    QFile file(notAnImage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("text") == 4);
    file.close();

    auto sheet = open();
    EXPECT_EQ(sheet->chooseButton()->text(), QStringLiteral("Attach an image…"));
    EXPECT_FALSE(sheet->removeButton()->isVisible());
    EXPECT_FALSE(sheet->preview()->isVisible());

    chosen = picture;
    sheet->chooseButton()->click();
    EXPECT_EQ(sheet->attachment(), picture);
    EXPECT_EQ(sheet->chooseButton()->text(), QStringLiteral("Replace…"));
    EXPECT_TRUE(sheet->removeButton()->isVisible());
    EXPECT_TRUE(sheet->preview()->isVisible());

    chosen = notAnImage;
    sheet->chooseButton()->click();
    // A file that cannot be shown is still accepted as the attachment and replaces the earlier
    // one. Only the preview disappears, so no stale picture stands for the new file.
    EXPECT_EQ(sheet->attachment(), notAnImage);
    EXPECT_EQ(sheet->chooseButton()->text(), QStringLiteral("Replace…"));
    EXPECT_TRUE(sheet->removeButton()->isVisible());
    EXPECT_FALSE(sheet->preview()->isVisible());

    chosen.reset();  // a cancelled chooser changes nothing
    sheet->chooseButton()->click();
    EXPECT_EQ(sheet->attachment(), notAnImage);

    sheet->removeButton()->click();
    EXPECT_FALSE(sheet->attachment());
    EXPECT_EQ(sheet->chooseButton()->text(), QStringLiteral("Attach an image…"));
    EXPECT_FALSE(sheet->removeButton()->isVisible());
}

TEST_F(FeedbackSheetTest, CancelAfterChoosingKeepsAndCopiesNothing) {
    auto sheet = open();
    chosen = png();
    sheet->chooseButton()->click();
    sheet->issueField()->setPlainText(QStringLiteral("it broke"));
    sheet->cancelButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(store.entries().isEmpty());
    // Both the report file and the folder for image copies must be absent: choosing an image only
    // remembers its path, and the copy is made on sending.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/feedback.json")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Feedback")));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(FeedbackSheetTest, NoTextPromisesThatTheReportArrived) {
    auto sheet = open();
    QStringList texts;
    for (const QLabel* label : sheet->findChildren<QLabel*>()) texts << label->text();
    for (const CapsuleButton* button : sheet->findChildren<CapsuleButton*>()) texts << button->text();
    // Proves that the search found the sheet's labels; with an empty list the loop below would
    // pass without checking anything.
    EXPECT_TRUE(texts.contains(QStringLiteral("Tell us what went wrong.")));
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("was sent"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("will see"), Qt::CaseInsensitive)) << text.toStdString();
        // Case matters here, unlike in the two checks above, so that a word such as "machine"
        // stays allowed.
        EXPECT_FALSE(text.contains(QStringLiteral("Mac"))) << text.toStdString();
    }
}

}  // namespace
