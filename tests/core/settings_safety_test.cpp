/*
 * Checks what happens to a settings file that cannot be read as a JSON object, and that a readable
 * or empty one is left alone. Each case moves to a fresh home folder, writes raw bytes as the
 * settings file and then lets the start-up import or a new store open it. The folder listing shows
 * the outcome: a second file appears only when the first was set aside. The home folder is
 * process-wide state, so it has to change before the settings path is asked for.
 */
#include "core/app_preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Sorted by name, so "tamsel.json" comes before the longer name that starts with it. Hidden files
// are listed too, so a leftover dot file would change the count.
QStringList filesBesideSettings() {
    return QDir(QFileInfo(AppPreferences::settingsFilePath()).absolutePath())
        .entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Takes raw bytes, not a JSON object, because most cases here are not valid JSON.
void writeSettings(const QByteArray& content) {
    QDir().mkpath(QFileInfo(AppPreferences::settingsFilePath()).absolutePath());
    QFile file(AppPreferences::settingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Each case as a user of its own.
void becomeUser(const char* name) {
    // The home path comes from HOME, which the next lines change, so each case's home lies inside
    // the one before it. Its settings folder is still new.
    const QString home = QDir::homePath() + QLatin1Char('/') + QString::fromLatin1(name);
    qputenv("HOME", QFile::encodeName(home));
    // Set along with HOME because a value already in the environment would take precedence over
    // the .config folder below the home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
}

class SettingsSafetyTest : public ::testing::Test {
protected:
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
};

TEST_F(SettingsSafetyTest, AnUnreadableSettingsFileIsKeptAsideAndTheDefaultsStart) {
    const struct {
        const char* name;
        // The binary row passes its length, three odd bytes and seven letters, because its leading
        // zero byte would otherwise end the string at once.
        QByteArray content;
        bool byMigration;  // the start-up import is the first to open the file
    } cases[] = {
        {"cut short", R"({"hasOnboarded": true, "appearance": "da)", false},
        {"not an object", "[true]", false},
        {"binary", QByteArray("\x00\xff\x13garbage", 10), false},
        {"cut short, at start-up", R"({"hasOnboarded": tr)", true},
    };
    for (const auto& row : cases) {
        becomeUser(row.name);
        writeSettings(row.content);
        // The stamp in the kept file's name counts whole seconds, so it must lie between this
        // moment and the check below.
        const qint64 before = QDateTime::currentSecsSinceEpoch();

        if (row.byMigration) AppPreferences::migrateFromContainer();
        AppPreferences preferences(desktop);
        EXPECT_FALSE(preferences.hasOnboarded()) << row.name;
        // A change after the failed read makes the store save, and that must produce a new file
        // without touching the one kept aside.
        preferences.setAppearance(Appearance::dark);

        const QStringList files = filesBesideSettings();
        // Stops here on any other count, since files[1] is read below.
        ASSERT_EQ(files.size(), 2) << row.name << ": " << files.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(files[0], QStringLiteral("tamsel.json"));
        ASSERT_TRUE(files[1].startsWith(QStringLiteral("tamsel.json.unreadable-"))) << row.name;
        // A suffix that is not a number converts to 0 and fails the lower bound.
        const qint64 stamp = files[1].mid(QStringLiteral("tamsel.json.unreadable-").size()).toLongLong();
        EXPECT_GE(stamp, before) << row.name;
        EXPECT_LE(stamp, QDateTime::currentSecsSinceEpoch()) << row.name;
        QFile kept(QFileInfo(AppPreferences::settingsFilePath()).absolutePath() + QLatin1Char('/') + files[1]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), row.content) << row.name << ": the user's file is kept as it was";
        QFile fresh(AppPreferences::settingsFilePath());
        ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QJsonDocument::fromJson(fresh.readAll()).isObject()) << row.name;
    }
}

TEST_F(SettingsSafetyTest, ReadableOrEmptyFilesStayWhereTheyAre) {
    const struct {
        const char* name;
        QByteArray content;
        bool onboarded;
    } cases[] = {{"empty", "", false}, {"blank", " \n", false}, {"readable", R"({"hasOnboarded": true})", true}};
    for (const auto& row : cases) {
        becomeUser(row.name);
        writeSettings(row.content);
        // Both the import and the store get a chance to move the file, and neither may.
        AppPreferences::migrateFromContainer();
        const AppPreferences preferences(desktop);
        EXPECT_EQ(preferences.hasOnboarded(), row.onboarded) << row.name;
        EXPECT_EQ(filesBesideSettings(), QStringList{QStringLiteral("tamsel.json")}) << row.name;
    }
}

}  // namespace
