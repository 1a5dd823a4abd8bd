// What a hand-edited settings file makes of the folders and numbers the
// application reads from it: relative folders and numbers out of range never
// get through.
#include "core/app_preferences.h"
#include "core/capture_file_naming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Replaces the whole settings file, so a row sees only the keys given here and nothing from the
// row before. The file closes on return, which puts the bytes on disk before the caller builds its
// store.
void writeSettings(const QJsonObject& values) {
    QDir().mkpath(QFileInfo(AppPreferences::settingsFilePath()).absolutePath());
    QFile file(AppPreferences::settingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(values).toJson());
}

// A fixed answer, so building the store does not depend on the desktop's own colour scheme.
AppPreferences::DesktopScheme lightDesktop() {
    return [] { return ColorScheme::light; };
}

TEST(FolderSettings, OnlyFullPathsToFoldersAreUsed) {
    const QString home = QDir::homePath();
    // The folder exists in the home folder, so "~/x" has something to name, and a bare "x" is
    // refused although such a folder is there.
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("x")));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Shots")));
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/Shots"), home + QStringLiteral("/Linked")));
    // Read before a row is stored: this is the folder expected wherever a stored path is refused.
    const QString captures = CaptureFileNaming::outputDirectory();
    const struct {
        const char* name;
        QString stored;
        QString used;
    } rows[] = {
        {"relative", QStringLiteral("../../x"), captures},
        {"relative without dots", QStringLiteral("x"), captures},
        {"home", QStringLiteral("~/x"), home + QStringLiteral("/x")},
        {"empty", QString(), captures},
        {"missing full path", home + QStringLiteral("/gone"), captures},
        {"existing full path", home + QStringLiteral("/Shots/"), home + QStringLiteral("/Shots")},
        {"link to a folder", home + QStringLiteral("/Linked"), home + QStringLiteral("/Linked")},
    };
    for (const auto& row : rows) {
        for (const char* key : {PreferenceKeys::screenshotDirectoryPath, PreferenceKeys::recordingDirectoryPath}) {
            writeSettings({{QString::fromLatin1(key), row.stored}});
            const AppPreferences preferences(lightDesktop());
            // The keys are C strings, so their text is compared, not their addresses.
            const QString used = qstrcmp(key, PreferenceKeys::screenshotDirectoryPath) == 0
                                     ? preferences.screenshotDirectory()
                                     : preferences.recordingDirectory();
            EXPECT_EQ(used, row.used) << row.name << " under " << key;
        }
    }
}

// Numbers outside the range move to its nearest end: 31 seconds gives 30, a burst of 9 gives 10.
// One second stays 1, since the range for seconds starts at 0. A number held as text is not
// converted: "20" seconds gives 6, not 20. The value 1e308 fits no 64-bit integer, so the limit
// has to act before a conversion to one.
TEST(NumberSettings, AreReadWithinTheRangeOffered) {
    const struct {
        const char* name;
        QJsonValue storedSeconds;
        QJsonValue storedBurst;
        double previewSeconds;
        qint64 burstLimit;
    } rows[] = {
        {"offered", 10, 40, 10, 40},
        {"huge", 1e308, 1e308, 30, 120},
        {"negative", -5, -5, 0, 10},
        {"past the largest offered", 31, 121, 30, 120},
        {"below the smallest offered", 1, 9, 1, 10},
        {"text", QStringLiteral("20"), QStringLiteral("40"), 6, 20},
    };
    for (const auto& row : rows) {
        writeSettings({{QString::fromLatin1(PreferenceKeys::previewSeconds), row.storedSeconds},
                       {QString::fromLatin1(PreferenceKeys::burstLimit), row.storedBurst}});
        const AppPreferences preferences(lightDesktop());
        EXPECT_EQ(preferences.previewSeconds(), row.previewSeconds) << row.name;
        EXPECT_EQ(preferences.burstLimitRaw(), row.burstLimit) << row.name;
    }
}

}  // namespace
