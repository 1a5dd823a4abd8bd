/*
 * Runs ProfileStore against a real profiles.json and compares what it holds in memory with what is
 * on disk. Constructing a store loads the file, or creates a first profile when there is none to
 * load, and a successful change is saved at once. Most tests therefore prepare the file, build a
 * store, call it and read the file again. They share one path in the app data folder, so a test
 * that expects a first run needs that folder to hold no profiles from an earlier one. The last
 * test covers the date format used in the file.
 */
#include "core/boot_trace.h"
#include "core/profile_store.h"
#include "platform/system/user_account.h"
#include "platform/files/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QString profilesPath() { return XdgPaths::appData() + QStringLiteral("/profiles.json"); }

// ASSERT_TRUE returns from the function it stands in, so this helper must return void, and a
// failure here does not by itself end the calling test.
void writeProfiles(const QByteArray& content) {
    QDir().mkpath(XdgPaths::appData());
    QFile file(profilesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A missing file and an empty one both give an empty array.
QByteArray readProfiles() {
    QFile file(profilesPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorting by name puts profiles.json before any file whose name continues it with a suffix, and
// the test for undecodable files relies on that order.
QStringList filesBesideProfiles() { return QDir(XdgPaths::appData()).entryList(QDir::Files, QDir::Name); }

// A valid profile object as another build writes it.
QJsonObject storedProfile(const char* id, const char* name) {
    // The preferences and counters differ from those of a first profile, so a test can tell loaded
    // data from defaults. The creation time has a fraction to show that parts of a second are
    // read, and lastCapture is left out because it is optional.
    return QJsonObject{
        {QStringLiteral("id"), QString::fromLatin1(id)},
        {QStringLiteral("name"), QString::fromUtf8(name)},
        {QStringLiteral("symbol"), QStringLiteral("person.fill")},
        {QStringLiteral("accentHex"), QStringLiteral("FFD629")},
        {QStringLiteral("isAdmin"), false},
        {QStringLiteral("created"), 787000000.25},
        {QStringLiteral("preferences"),
         QJsonObject{{QStringLiteral("lastMode"), QStringLiteral("video")},
                     {QStringLiteral("gridEnabled"), true},
                     {QStringLiteral("levelEnabled"), false},
                     {QStringLiteral("mirrorPreview"), true},
                     {QStringLiteral("mirrorCaptures"), false},
                     {QStringLiteral("timerSeconds"), 3},
                     {QStringLiteral("filterID"), QStringLiteral("mono")},
                     {QStringLiteral("format"), QStringLiteral("jpeg")}}},
        {QStringLiteral("stats"),
         QJsonObject{{QStringLiteral("photoCount"), 5},
                     {QStringLiteral("videoCount"), 2},
                     {QStringLiteral("totalSessionSeconds"), 0}}},
    };
}

// Upper case without braces is the form in which the store writes an id.
constexpr auto kFirstId = "6F1E3A52-9C3B-4E0A-8F7D-2B1C4D5E6F70";
constexpr auto kSecondId = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";

QByteArray document(const QJsonArray& profiles) { return QJsonDocument(profiles).toJson(); }

TEST(ProfileStoreTest, AFirstRunCreatesOneProfileAndTracesIt) {
    // Tracing has to begin before the store is built, because the lines checked at the end are
    // written while it loads.
    Boot::begin();
    const ProfileStore store;
    ASSERT_EQ(store.profiles().size(), 1U);
    ASSERT_TRUE(store.current());
    const Profile& first = *store.current();
    EXPECT_EQ(first, store.profiles().front());
    EXPECT_EQ(first.name, UserAccount::fullName());
    EXPECT_EQ(first.symbol, QStringLiteral("person.fill"));
    EXPECT_EQ(first.accentHex, QStringLiteral("FFD629"));
    EXPECT_FALSE(first.isAdmin);
    // The values are positional and follow the field order: mode, grid, level, mirrored preview,
    // mirrored captures, timer, filter, format.
    EXPECT_EQ(first.preferences, (Profile::Preferences{QStringLiteral("photo"), false, false, true, false, 0,
                                                       QStringLiteral("none"), QStringLiteral("heif")}));
    EXPECT_EQ(first.stats, Profile::Stats{});
    EXPECT_EQ(store.filePath(), profilesPath());
    const QJsonObject savedStats = QJsonDocument::fromJson(readProfiles())
                                       .array()
                                       .first()
                                       .toObject()
                                       .value(QStringLiteral("stats"))
                                       .toObject();
    // The default of -1 tells a missing member from a stored zero.
    EXPECT_EQ(savedStats.value(QStringLiteral("photoCount")).toInt(-1), 0) << "the file exists and holds the profile";
    EXPECT_FALSE(savedStats.contains(QStringLiteral("lastCapture"))) << "no last capture, no member";

    QFile trace(Boot::logPath());
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("ProfileStore: loading ") + profilesPath())) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("ProfileStore: loaded 1 profile(s)"))) << lines.toStdString();
}

TEST(ProfileStoreTest, TheFileIsSortedIndentedAndReadByTheNextRun) {
    // Declared outside the block so that it outlives the first store, which is destroyed before
    // the file is examined.
    Profile written;
    {
        ProfileStore store;
        // A capture is recorded so that the optional lastCapture member is written and can take
        // part in the order check.
        store.recordCapture(false);
        written = *store.current();
    }
    const QByteArray json = readProfiles();
    EXPECT_TRUE(json.contains("\n    {\n")) << "pretty-printed";
    // Nested members stand where their parent sorts: those of preferences follow name, those of
    // stats come next, and symbol is last.
    const QStringList sortedMembers{"accentHex", "created", "id", "isAdmin", "name", "filterID", "format",
                                    "gridEnabled", "lastMode", "levelEnabled", "mirrorCaptures", "mirrorPreview",
                                    "timerSeconds", "lastCapture", "photoCount", "totalSessionSeconds",
                                    "videoCount", "symbol"};
    // Starting at -1 lets a first match at any position pass. A missing member is found at -1,
    // which is never greater than the previous position, so it fails too.
    qsizetype previous = -1;
    for (const QString& member : sortedMembers) {
        // The quotes and the colon keep the search on whole keys; a bare id would also match
        // inside other words.
        const qsizetype at = json.indexOf("\"" + member.toUtf8() + "\":");
        EXPECT_GT(at, previous) << member.toStdString() << " is written in sorted order";
        previous = at;
    }
    const QJsonObject stored = QJsonDocument::fromJson(json).array().first().toObject();
    EXPECT_EQ(stored.value(QStringLiteral("id")).toString(), written.id.toString(QUuid::WithoutBraces).toUpper());
    const double created = stored.value(QStringLiteral("created")).toDouble();
    // 978307200 is the number of seconds between the start of 1970 and the start of 2001 in UTC.
    // The tolerance of a minute covers the time between creating the profile and this check.
    EXPECT_NEAR(created, QDateTime::currentSecsSinceEpoch() - 978307200.0, 60.0) << "seconds since 2001";

    const ProfileStore nextRun;
    ASSERT_TRUE(nextRun.current());
    EXPECT_EQ(*nextRun.current(), written);
}

TEST(ProfileStoreTest, ProfilesOfAnotherBuildAreReadAsWritten) {
    QJsonObject withNullCapture = storedProfile(kFirstId, "Ada");
    // Reading a nested object out of a QJsonObject gives a copy, so the changed stats have to be
    // inserted again below.
    QJsonObject stats = withNullCapture.value(QStringLiteral("stats")).toObject();
    stats.insert(QStringLiteral("lastCapture"), QJsonValue::Null);
    stats.insert(QStringLiteral("futureCounter"), 9);  // unknown keys are ignored
    withNullCapture.insert(QStringLiteral("stats"), stats);
    writeProfiles(document({withNullCapture}));

    const ProfileStore store;
    ASSERT_TRUE(store.current());
    const Profile& profile = *store.current();
    EXPECT_EQ(profile.id, QUuid::fromString(QLatin1String(kFirstId)));
    EXPECT_EQ(profile.name, QStringLiteral("Ada"));
    // 978307200 + 787000000 is 1765307200 seconds since 1970, and the stored fraction of .25 adds
    // 250 milliseconds.
    EXPECT_EQ(profile.created, QDateTime::fromMSecsSinceEpoch((978307200LL + 787000000LL) * 1000 + 250, Qt::UTC));
    EXPECT_EQ(profile.preferences.lastMode, QStringLiteral("video"));
    EXPECT_EQ(profile.preferences.timerSeconds, 3);
    EXPECT_EQ(profile.stats.photoCount, 5);
    EXPECT_EQ(profile.stats.lastCapture, std::nullopt) << "null is no last capture";
}

TEST(ProfileStoreTest, TwoProfilesAreListedButNoneIsCurrent) {
    writeProfiles(document({storedProfile(kFirstId, "Ada"), storedProfile(kSecondId, "Grace")}));
    // Taken before the store is built, so the later comparison covers loading as well as the two
    // calls.
    const QByteArray before = readProfiles();
    ProfileStore store;
    ASSERT_EQ(store.profiles().size(), 2U);
    EXPECT_EQ(store.profiles()[0].name, QStringLiteral("Ada"));
    EXPECT_EQ(store.profiles()[1].name, QStringLiteral("Grace"));
    EXPECT_FALSE(store.current());
    EXPECT_EQ(store.profiles()[0].stats.lastCapture, std::nullopt) << "an absent last capture is none";

    // With no current profile both calls do nothing: the first profile keeps its 5 photos, and
    // neither profile is picked in its place.
    store.recordCapture(false);
    store.renameCurrent(QStringLiteral("Lin"));
    EXPECT_EQ(store.profiles()[0].stats.photoCount, 5);
    EXPECT_EQ(readProfiles(), before) << "no file is written without a current profile";
}

TEST(ProfileStoreTest, AnEmptyListIsReplacedByAFirstProfile) {
    writeProfiles("[]");
    const ProfileStore store;
    EXPECT_EQ(store.profiles().size(), 1U);
    EXPECT_TRUE(store.current());
    EXPECT_EQ(QJsonDocument::fromJson(readProfiles()).array().size(), 1);
    // An empty list is valid content, so no unreadable copy is set aside, unlike in the next test.
    EXPECT_EQ(filesBesideProfiles(), QStringList{QStringLiteral("profiles.json")});
}

// One bad profile rejects the whole file. The row with a valid Grace and an incomplete Ada also
// ends with a single new profile, and Grace remains only in the copy that was set aside.
TEST(ProfileStoreTest, AnUndecodableFileIsKeptBesideTheNewOne) {
    QJsonObject withoutAdmin = storedProfile(kFirstId, "Ada");
    withoutAdmin.remove(QStringLiteral("isAdmin"));
    QJsonObject textTimer = storedProfile(kFirstId, "Ada");
    QJsonObject preferences = textTimer.value(QStringLiteral("preferences")).toObject();
    // The number is stored as text here, and it is rejected, not converted.
    preferences.insert(QStringLiteral("timerSeconds"), QStringLiteral("3"));
    textTimer.insert(QStringLiteral("preferences"), preferences);
    QJsonObject badId = storedProfile("not-a-uuid", "Ada");

    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"a missing key", document({withoutAdmin})},
        {"a wrong type", document({textTimer})},
        {"a bad UUID", document({badId})},
        {"a valid and an invalid profile", document({storedProfile(kSecondId, "Grace"), withoutAdmin})},
        {"not JSON", "{ this is not json"},
        {"not a list", R"({"name": "Ada"})"},
    };
    for (const auto& row : cases) {
        // Each row starts with an empty folder; otherwise the copies set aside by earlier rows
        // would add to the file count.
        QDir(XdgPaths::appData()).removeRecursively();
        writeProfiles(row.content);

        const ProfileStore store;
        ASSERT_EQ(store.profiles().size(), 1U) << row.name;
        EXPECT_NE(store.current()->name, QStringLiteral("Grace")) << row.name;
        const QStringList files = filesBesideProfiles();
        // Has to be an assertion that stops the test, because the next lines read the second
        // entry.
        ASSERT_EQ(files.size(), 2) << row.name << ": " << files.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(files[1].startsWith(QStringLiteral("profiles.json.unreadable-"))) << row.name;
        QFile kept(XdgPaths::appData() + QLatin1Char('/') + files[1]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), row.content) << row.name << ": the user's file is kept as it was";
    }
}

TEST(ProfileStoreTest, CapturesAreCountedAndEachCountIsSaved) {
    ProfileStore store;
    // Connected after construction, so only the changes made by the three captures are counted.
    QSignalSpy currentChanges(&store, &ProfileStore::currentChanged);
    // The bounds are one millisecond wider on each side, which leaves room for rounding in the
    // recorded time.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    store.recordCapture(false);
    store.recordCapture(false);
    store.recordCapture(true);
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);

    const Profile::Stats& stats = store.current()->stats;
    EXPECT_EQ(stats.photoCount, 2);
    EXPECT_EQ(stats.videoCount, 1);
    ASSERT_TRUE(stats.lastCapture);
    EXPECT_GE(*stats.lastCapture, before);
    EXPECT_LE(*stats.lastCapture, after);
    EXPECT_EQ(currentChanges.size(), 3);
    // The profile is reachable both as the current one and through the list, and an update has to
    // reach both.
    EXPECT_EQ(store.profiles().front(), *store.current());

    const QJsonObject saved =
        QJsonDocument::fromJson(readProfiles()).array().first().toObject().value(QStringLiteral("stats")).toObject();
    EXPECT_EQ(saved.value(QStringLiteral("photoCount")).toInt(), 2);
    EXPECT_EQ(saved.value(QStringLiteral("videoCount")).toInt(), 1);
}

TEST(ProfileStoreTest, RenamingTrimsAndIgnoresBlankNames) {
    ProfileStore store;
    // White space is removed at both ends, including the line break.
    store.renameCurrent(QStringLiteral("  Ada \n"));
    EXPECT_EQ(store.current()->name, QStringLiteral("Ada"));
    EXPECT_EQ(store.profiles().front().name, QStringLiteral("Ada"));

    const QByteArray saved = readProfiles();
    // Created after the successful rename, so it sees only the blank one, which must neither
    // signal nor write.
    QSignalSpy changes(&store, &ProfileStore::currentChanged);
    store.renameCurrent(QStringLiteral("   \t "));
    EXPECT_EQ(store.current()->name, QStringLiteral("Ada"));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(readProfiles(), saved);
}

TEST(ProfileStoreTest, AnUpdateOfAnUnknownProfileChangesNothing) {
    ProfileStore store;
    const QByteArray saved = readProfiles();
    Profile stranger = *store.current();
    // Updates are matched by id. With a new id this copy belongs to no stored profile, so it is
    // dropped and not added to the list.
    stranger.id = QUuid::createUuid();
    stranger.name = QStringLiteral("Stranger");
    store.update(stranger);
    EXPECT_NE(store.current()->name, QStringLiteral("Stranger"));
    EXPECT_EQ(readProfiles(), saved);
}

TEST(ProfileStoreTest, AGivenFolderIsCreated) {
    // Neither folder level needs to exist beforehand. The file appears as soon as the store is
    // built, because the first profile is saved during construction.
    const QString folder = QDir::homePath() + QStringLiteral("/elsewhere/deeper");
    const ProfileStore store(folder);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/profiles.json")));
}

TEST(ProfileCodingTest, DatesCountFromTheStartOf2001) {
    const QDateTime date = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC);
    // One and a half seconds after midnight on 1 January 2001 is 1.5, a value that binary floating
    // point holds exactly.
    EXPECT_DOUBLE_EQ(ProfileCoding::referenceSeconds(date), 1.5);
    EXPECT_EQ(ProfileCoding::dateFromReferenceSeconds(1.5), date);
    // Negative values are dates before 2001; going back 978307200 seconds gives the start of 1970.
    EXPECT_EQ(ProfileCoding::dateFromReferenceSeconds(-978307200.0), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

}  // namespace
