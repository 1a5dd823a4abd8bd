// Problem reports kept in their file and delivered once to a server of the
// test's own; what a damaged file, a blank report or a blocked folder does.
#include "services/backend/backend_client.h"
#include "services/backend/backend_error.h"
#include "services/problem_reports/feedback_delivery_notice.h"
#include "services/problem_reports/feedback_store.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/net/loopback_http_server.h"
#include "support/quiet_period.h"
#include "support/services/backend_setup.h"
#include "support/spin_until.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Follows a report from submit() into feedback.json, into the folder of image copies and out to
// the server, and compares all three with what the store holds in memory. Stores come from
// makeStore(), which also connects failed deliveries to a fake notifier. Delivery goes on after
// submit() returns, so tests wait for requests or signals before judging it, while the file can be
// read at once. Folders blocked by a file and damaged report files are laid down before the store
// is made, because it reads its file on opening.
const QRegularExpression kUpperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// Returns the permission bits together with set-id and sticky bits. A path that cannot be examined
// gives 0, which matches neither 0600 nor 0700, so a missing file fails the comparison.
unsigned modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// A missing file and an empty one both give an empty array; tests that care about the difference
// ask QFileInfo::exists.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so a test can place a file in the store's folder before any
// store exists. The file is closed on return, which flushes it for the next reader.
bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A body that is not a JSON object becomes an empty object, so the field comparisons fail rather
// than crash.
QJsonObject bodyOf(const RecordedRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

// Tests hold their stores as locals, so these are destroyed before the client and the notifier
// they work with. Two stores opened one after the other on the same folder play an application
// restart.
class FeedbackStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url()))); }

    std::unique_ptr<FeedbackStore> makeStore() {
        auto store = std::make_unique<FeedbackStore>(client, folder);
        announceFailedDeliveries(*store, notices);
        return store;
    }

    // Parses the file afresh on each call, so it shows what was really saved and not what the
    // store remembers.
    QJsonArray fileEntries() const {
        return QJsonDocument::fromJson(readAll(folder + QStringLiteral("/feedback.json"))).array();
    }

    QStringList setAside() const {
        return QDir(folder).entryList({QStringLiteral("feedback.json.unreadable-*")}, QDir::Files);
    }

    // A picture the test made, at `name` in the home folder.
    static QString picture(const QString& name, const QByteArray& content = "not-really-a-png") {
        const QString path = QDir::home().filePath(name);
        EXPECT_TRUE(writeFile(path, content));
        return path;
    }

    LoopbackHttpServer server;
    BackendClient client;
    FakeDesktopNotifications notices;
    const QString folder = QDir::homePath() + QStringLiteral("/data/Tamsel");
};

TEST_F(FeedbackStoreTest, EachReportIsKeptNewestFirstAndDeliveredOnce) {
    // Replies are used up in order: the first and third reports fail and the second is accepted.
    server.enqueue(ScriptedReply::json("{}", 500));
    server.enqueue(ScriptedReply::json(R"({"id":"a"})", 201));
    server.enqueue(ScriptedReply::json("{}", 500));
    auto store = makeStore();
    QSignalSpy failures(store.get(), &FeedbackStore::deliveryFailed);

    for (const char* issue : {"first", "second", "third"}) {
        ASSERT_TRUE(store->submit(QStringLiteral("Ann"), QStringLiteral("ann@example.org"), QString::fromUtf8(issue),
                                  std::nullopt));
        // One at a time, so that the script's replies meet the reports in order.
        ASSERT_TRUE(server.waitForRequests(server.requestCount() + 1));
    }
    // A request having arrived does not mean its reply was handled, so this waits for both
    // failures and the one success. Entries run newest first, which puts "second" at index 1 of
    // three.
    ASSERT_TRUE(spinUntil([&] { return failures.size() == 2 && store->entries().at(1).sent; }));

    const QJsonArray file = fileEntries();
    ASSERT_EQ(file.size(), 3);
    QStringList issues;
    QList<bool> sent;
    for (const QJsonValue element : file) {
        const QJsonObject entry = element.toObject();
        issues << entry.value("issue").toString();
        sent << entry.value("sent").toBool();
        EXPECT_FALSE(entry.contains("attachment"));
        EXPECT_TRUE(kUpperUuid.match(entry.value("id").toString()).hasMatch());
        // The file keeps the time as seconds counted from kReferenceOffset, itself a count of
        // seconds since the Unix epoch, so the offset is subtracted from the current time before
        // comparing.
        const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0 - FeedbackEntry::kReferenceOffset;
        EXPECT_NEAR(entry.value("submitted").toDouble(), now, 60.0);
        EXPECT_TRUE(entry.value("systemVersion").toString().contains(QStringLiteral("(Linux ")));
    }
    EXPECT_EQ(issues, (QStringList{"third", "second", "first"}));
    EXPECT_EQ(sent, (QList<bool>{false, true, false}));
    EXPECT_EQ(modeOf(folder + QStringLiteral("/feedback.json")), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);

    // Requests run oldest first and the file newest first, so request 0 belongs to file entry 2.
    const QJsonObject body = bodyOf(server.requests().at(0));
    EXPECT_EQ(body.value("name").toString(), QStringLiteral("Ann"));
    EXPECT_EQ(body.value("email").toString(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(body.value("issue").toString(), QStringLiteral("first"));
    EXPECT_EQ(body.value("appVersion").toString(), file.at(2).toObject().value("appVersion").toString());
    EXPECT_EQ(body.value("system").toString(), file.at(2).toObject().value("systemVersion").toString());
    EXPECT_FALSE(body.contains("screenshot"));

    EXPECT_EQ(notices.summaries, (QStringList{"Your problem report was not sent", "Your problem report was not sent"}));
    EXPECT_EQ(notices.bodies.value(0), QStringLiteral("It is kept on this computer."));

    // Nothing resends what was not delivered.
    store.reset();
    auto reopened = makeStore();
    EXPECT_EQ(reopened->entries().size(), 3);
    // Three requests were made before reopening, so a count above three would mean the new store
    // sent something again.
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(300), [&] { return server.requestCount() > 3; }));
}

TEST_F(FeedbackStoreTest, TextsAreTrimmedAtTheirEndsOnly) {
    auto store = makeStore();
    // The line break inside the issue survives while the blanks around it go: " a\nb \n" becomes
    // "a\nb". An email of white space alone becomes empty and does not stop the report.
    ASSERT_TRUE(store->submit(QStringLiteral(" Ann\n"), QStringLiteral("\t"), QStringLiteral(" a\nb \n"), std::nullopt));
    const FeedbackEntry& entry = store->entries().at(0);
    EXPECT_EQ(entry.name, QStringLiteral("Ann"));
    EXPECT_EQ(entry.email, QString());
    EXPECT_EQ(entry.issue, QStringLiteral("a\nb"));
    ASSERT_TRUE(server.waitForRequests(1));
}

TEST_F(FeedbackStoreTest, ABlankIssueIsRefusedWithoutATrace) {
    // Created before the store, so that it covers everything the store logs from its construction
    // on.
    LogRecord log;
    auto store = makeStore();
    // A real picture goes along, so the missing Feedback folder below shows that the issue is
    // checked before any image is copied.
    const auto result = store->submit(QStringLiteral("Ann"), {}, QStringLiteral("  \n"), picture("shot.png"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), FeedbackError::Kind::blankIssue);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/feedback.json")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Feedback")));
    EXPECT_TRUE(log.of(QStringLiteral("com.renholt.tamsel.feedback")).isEmpty());
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(200), [&] { return server.requestCount() > 0; }));
}

TEST_F(FeedbackStoreTest, AnAttachedImageIsCopiedPrivatelyUnderAFreshName) {
    const struct {
        const char* file;
        // The extension is kept exactly as written, capitals included; a name without one gets
        // "png".
        const char* extension;
    } cases[] = {{"shot.PNG", "PNG"}, {"shot", "png"}};
    auto store = makeStore();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        const QString chosen = picture(QString::fromUtf8(row.file), "picture bytes");
        ASSERT_TRUE(store->submit({}, {}, QStringLiteral("it broke"), chosen));
        const std::optional<QString> kept = store->entries().at(0).attachment;
        ASSERT_TRUE(kept);
        EXPECT_EQ(QFileInfo(*kept).suffix(), QString::fromUtf8(row.extension));
        EXPECT_TRUE(kUpperUuid.match(QFileInfo(*kept).completeBaseName()).hasMatch()) << kept->toStdString();
        const QString copy = folder + QStringLiteral("/Feedback/") + *kept;
        EXPECT_EQ(readAll(copy), QByteArray("picture bytes"));
        EXPECT_EQ(modeOf(copy), 0600u);
        EXPECT_EQ(fileEntries().at(0).toObject().value("attachment").toString(), *kept);
    }
    EXPECT_EQ(modeOf(folder + QStringLiteral("/Feedback")), 0700u);
    ASSERT_TRUE(server.waitForRequests(2));
    // Both reports carry the same bytes, so this holds whichever of the two requests arrived
    // first.
    EXPECT_EQ(bodyOf(server.requests().at(0)).value("screenshot").toString(),
              QString::fromLatin1(QByteArray("picture bytes").toBase64()));
}

TEST_F(FeedbackStoreTest, WithoutAFolderForCopiesTheImageStillTravels) {
    // A plain file with the folder's name makes it impossible to create the folder for copies.
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/Feedback"), "a file in the way"));
    auto store = makeStore();
    ASSERT_TRUE(store->submit({}, {}, QStringLiteral("it broke"), picture("shot.png", "bytes")));
    // With no copy kept, the entry must not name one; the request still carries the image read
    // from the chosen path.
    EXPECT_FALSE(store->entries().at(0).attachment);
    EXPECT_FALSE(fileEntries().at(0).toObject().contains("attachment"));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(bodyOf(server.requests().at(0)).value("screenshot").toString(),
              QString::fromLatin1(QByteArray("bytes").toBase64()));
}

TEST_F(FeedbackStoreTest, AFileThatDoesNotReadWholeIsSetAsideBeforeTheNextSave) {
    // Left without its closing brace on purpose: each row changes one thing and then adds "}]" to
    // complete the array.
    const QByteArray good =
        R"({"appVersion":"1","email":"","id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","issue":"x","name":"",)"
        R"("sent":true,"submitted":1.5,"systemVersion":"s")";
    const struct {
        const char* what;
        QByteArray content;
        bool loads;
    } cases[] = {
        {"not JSON", "{[", false},
        {"an element without sent", "[" + QByteArray(good).replace(R"("sent":true,)", "") + "}]", false},
        {"submitted as text", "[" + QByteArray(good).replace("1.5", "\"1.5\"") + "}]", false},
        {"an id that is no UUID", "[" + QByteArray(good).replace("6F9619FF", "nope") + "}]", false},
        {"no attachment", "[" + good + "}]", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Clears what the row before left, above all its set-aside file, since each row expects
        // exactly one or none.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/feedback.json"), row.content));
        auto store = makeStore();
        EXPECT_EQ(store->entries().size(), row.loads ? 1 : 0);
        if (row.loads) {
            // The stored 1.5 seconds becomes the offset plus one, because the half second is lost
            // in whole seconds.
            EXPECT_EQ(store->entries().at(0).submitted.toSecsSinceEpoch(), FeedbackEntry::kReferenceOffset + 1);
            EXPECT_TRUE(store->entries().at(0).sent);
        }
        // The store opens empty on an unreadable file, and this save would overwrite it; the old
        // content therefore has to be moved aside first.
        ASSERT_TRUE(store->submit({}, {}, QStringLiteral("new"), std::nullopt));
        // A readable file keeps its one entry and gains the new one; otherwise the new report
        // stands alone.
        EXPECT_EQ(fileEntries().size(), row.loads ? 2 : 1);
        const QStringList aside = setAside();
        if (row.loads) {
            EXPECT_TRUE(aside.isEmpty());
        } else {
            ASSERT_EQ(aside.size(), 1);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^feedback\\.json\\.unreadable-\\d{8}T\\d{6}Z$"))
                            .match(aside.at(0)).hasMatch()) << aside.at(0).toStdString();
            EXPECT_EQ(readAll(folder + u'/' + aside.at(0)), row.content);
        }
    }
    // One report per row, so five requests, although each row's store is already destroyed when
    // this wait begins.
    ASSERT_TRUE(server.waitForRequests(std::size(cases)));
}

}  // namespace
