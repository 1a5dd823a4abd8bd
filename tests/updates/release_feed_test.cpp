#include "support/error_sentences.h"
#include "updates/release_feed.h"
#include "updates/update_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

const QString kArch = QSysInfo::buildCpuArchitecture();

QJsonObject asset(const QString& name, const QJsonValue& url) {
    QJsonObject object{{QStringLiteral("name"), name}};
    if (!url.isUndefined()) object.insert(QStringLiteral("browser_download_url"), url);
    return object;
}

QJsonObject asset(const QString& name) {
    return asset(name, QStringLiteral("https://files.example/") + name);
}

QByteArray release(const QString& tag, const QJsonArray& assets = {},
                   const QJsonValue& page = QStringLiteral("https://example.org/releases/1")) {
    QJsonObject object{{QStringLiteral("tag_name"), tag}, {QStringLiteral("html_url"), page},
                       {QStringLiteral("body"), QStringLiteral("## What's new\n- Faster")},
                       {QStringLiteral("assets"), assets}};
    return QJsonDocument(object).toJson();
}

QString package(const QString& version) { return QStringLiteral("tamsel-%1-linux-%2.tar.gz").arg(version, kArch); }

TEST(ReleaseFeed, ReadsTheLatestReleaseWithItsPackageAndSignature) {
    const auto found = ReleaseFeed::latestRelease(
        release(QStringLiteral("v2.0.1"), {asset(QStringLiteral("notes.txt")), asset(package("2.0.1")),
                                            asset(package("2.0.1") + QStringLiteral(".sig"))}),
        kArch);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->version, QStringLiteral("2.0.1"));
    EXPECT_EQ(found->page, QUrl(QStringLiteral("https://example.org/releases/1")));
    EXPECT_EQ(found->notes, QStringLiteral("## What's new\n- Faster"));
    EXPECT_EQ(found->package, QUrl(QStringLiteral("https://files.example/") + package("2.0.1")));
    EXPECT_EQ(found->signature, QUrl(QStringLiteral("https://files.example/") + package("2.0.1") + ".sig"));
    EXPECT_TRUE(found->package->toString().endsWith(ReleaseFeed::packageSuffix(kArch)));
}

TEST(ReleaseFeed, NoBodyGivesEmptyNotes) {
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("2.0")},
                                                      {QStringLiteral("html_url"), QStringLiteral("https://e.org/r")},
                                                      {QStringLiteral("body"), 7}})
                                .toJson();
    const auto found = ReleaseFeed::latestRelease(body, kArch);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->notes, QString());
    EXPECT_EQ(found->package, std::nullopt);
}

TEST(ReleaseFeed, NoPackageWithoutAUsableFirstMatchAndItsSignature) {
    const QString upper = QStringLiteral("tamsel-2.0-LINUX-%1.TAR.GZ").arg(kArch.toUpper());
    const QString name = package("2.0");
    const QJsonArray cases[] = {
        {asset(upper), asset(upper + ".sig")},
        // The first match has no address; a later one would: still none.
        {asset(name, QJsonValue()), asset(name), asset(name + ".sig")},
        {asset(name, 5), asset(name + ".sig")},
        {asset(name, QStringLiteral("not a url %%")), asset(name + ".sig")},
        {asset(name)},  // no signature
        {asset(name), asset(name + ".sig", QJsonValue())},
        // Addresses to another host over plain http are never offered.
        {asset(name, QStringLiteral("http://files.example/p.tar.gz")), asset(name + ".sig")},
        {asset(name), asset(name + ".sig", QStringLiteral("http://files.example/p.sig"))},
        {asset(name), asset(name + ".sig"), 3},  // not every asset an object
    };
    for (const QJsonArray& assets : cases) {
        const auto found = ReleaseFeed::latestRelease(release(QStringLiteral("2.0"), assets), kArch);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->package, std::nullopt) << QJsonDocument(assets).toJson().toStdString();
        EXPECT_EQ(found->signature, std::nullopt);
    }
}

// What a failed check or install says is a sentence of ours, the network's or
// the parser's own words only in brackets at its end.
TEST(UpdateErrors, EachReadsAsASentenceOfItsOwn) {
    expectOwnSentences<UpdateError>({
        {UpdateError::transport({}), "The connection to the update server failed."},
        {UpdateError::transport(QStringLiteral("Connection refused")),
         "The connection to the update server failed (Connection refused)."},
        {UpdateError::transport(QStringLiteral("Too many redirects.")),
         "The connection to the update server failed (Too many redirects)."},
        {UpdateError::noNetwork(QStringLiteral("liborlune_network.so: cannot open shared object file")),
         "Updates cannot be checked: the network library could not be loaded."},
        {UpdateError::tooLarge(qint64(16) << 20), "The update server's answer is larger than 16 MiB."},
        {UpdateError::unexpectedAnswer(), "The update server did not respond as expected."},
        {UpdateError::notJson(QStringLiteral("illegal value")), "The update information could not be read (illegal value)."},
        {UpdateError::unreadable(), "The update information could not be read."},
        {UpdateError::invalidFeed(), "The update feed address is not valid."},
    });
}

TEST(ReleaseFeed, AnswersThatAreNoReleaseAreErrors) {
    const QString unreadable = QStringLiteral("The update information could not be read.");
    const std::pair<QByteArray, QString> cases[] = {
        {"[]", unreadable},
        {"{\"tag_name\": \"2.0\"}", unreadable},
        {release(QStringLiteral("../../x")), unreadable},
        {release(QString(65, u'1')), unreadable},
        {release(QStringLiteral("2.0"), {}, 3), unreadable},
        {release(QStringLiteral("2.0"), {}, QStringLiteral("http://example.org/r")), unreadable},
        {release(QStringLiteral("2.0"), {}, QStringLiteral("file:///etc/passwd")), unreadable},
    };
    for (const auto& [body, sentence] : cases) {
        const auto found = ReleaseFeed::latestRelease(body, kArch);
        ASSERT_FALSE(found.has_value()) << body.toStdString();
        EXPECT_EQ(found.error().errorDescription(), sentence) << body.toStdString();
    }
    const auto notJson = ReleaseFeed::latestRelease("<html>", kArch);
    ASSERT_FALSE(notJson.has_value());
    EXPECT_EQ(notJson.error().kind(), UpdateError::Kind::notJson);
    EXPECT_FALSE(notJson.error().errorDescription().isEmpty());
}

TEST(ReleaseFeed, TheBaseMustBeSafeToAsk) {
    const std::pair<const char*, bool> cases[] = {
        {"https://api.github.com/repos/renholt/tamsel", true},
        {"http://127.0.0.1:8080/repos/a/b", true},
        {"http://[::1]:8080/repos/a/b", true},
        {"http://localhost:1/repos/a/b", true},
        {"http://api.github.com/repos/renholt/tamsel", false},
        {"ftp://example.org/x", false},
        {"https://user:secret@example.org/repos/a/b", false},
        {"https:///repos", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto& [address, usable] : cases) {
        const auto base = ReleaseFeed::base(QString::fromUtf8(address));
        EXPECT_EQ(base.has_value(), usable) << address;
        if (!base) {
            EXPECT_EQ(base.error().errorDescription(), QStringLiteral("The update feed address is not valid."));
        }
    }
    const QUrl base(QStringLiteral("https://api.github.com/repos/renholt/tamsel/"));
    EXPECT_EQ(ReleaseFeed::latestUrl(base).toString(),
              QStringLiteral("https://api.github.com/repos/renholt/tamsel/releases/latest"));
    EXPECT_EQ(ReleaseFeed::listUrl(base).toString(),
              QStringLiteral("https://api.github.com/repos/renholt/tamsel/releases?per_page=30"));
}

TEST(ReleaseFeed, TheListKeepsReleasesWithNotesInFeedOrder) {
    const QJsonArray list{
        QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("v1.4")}, {QStringLiteral("body"), QStringLiteral("four")}},
        QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("v1.3")}, {QStringLiteral("body"), QString()}},
        QJsonObject{{QStringLiteral("body"), QStringLiteral("no tag")}},
        QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("../x")}, {QStringLiteral("body"), QStringLiteral("bad")}},
        QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("1.2")}, {QStringLiteral("body"), QStringLiteral("two")}},
    };
    const auto notes = ReleaseFeed::releaseNotes(QJsonDocument(list).toJson());
    ASSERT_TRUE(notes.has_value());
    const QList<ReleaseFeed::Notes> expected{{QStringLiteral("1.4"), QStringLiteral("four")},
                                             {QStringLiteral("1.2"), QStringLiteral("two")}};
    EXPECT_EQ(*notes, expected);
    EXPECT_FALSE(ReleaseFeed::releaseNotes("{}").has_value());
    EXPECT_FALSE(ReleaseFeed::releaseNotes("[1]").has_value());
    EXPECT_FALSE(ReleaseFeed::releaseNotes("nope").has_value());
}

}  // namespace
