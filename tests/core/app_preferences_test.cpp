/*
 * Checks what the preferences store reads, writes and imports, mostly by comparing it with the
 * JSON file behind it. Tests put a file in place with writeFile or let a store write one, then
 * read it through a store or directly with settingsOnDisk. A table of settings with their defaults
 * and a wrongly typed value for each drives the tests of defaults. The migration tests place a
 * second, older file and call migrateFromContainer, which copies its entries once;
 * migrateMenuBarIcon then replaces retired icon names in a separate step. Paths depend on the
 * environment, so some tests change HOME or XDG_CONFIG_HOME to get a fresh place.
 */
#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "platform/files/json_settings_format.h"
#include "support/hand_edited_setting.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Replaces the whole file, creating its folder if needed; the content is flushed when the QFile
// goes out of scope at the end. A failed ASSERT leaves this helper but not the calling test, which
// goes on with whatever file is there.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Reads the file without going through a store, so a test sees the JSON types as stored. A missing
// file, broken JSON or a document that is no object all give an empty object.
QJsonObject settingsOnDisk() {
    QFile file(AppPreferences::settingsFilePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// One setting: its key, how the store reads it, its default, and a stored
// value of the wrong type for it.
struct SettingRow {
    const char* key;
    std::function<QVariant(const AppPreferences&)> read;
    QVariant fallback;
    // Raw JSON pasted into the file as it is, so a text brings its own quotes.
    QByteArray wrongTypedJson;
};

QVariant text(const char* value) { return QString::fromUtf8(value); }

// A choice as its stored text; "" when the stored value names none.
template <typename Choice>
QVariant raw(Choice choice) {
    return toRaw(choice);
}
// More specialised than the template above, so it is the one chosen for getters that return an
// optional.
template <typename Choice>
QVariant raw(const std::optional<Choice>& choice) {
    return choice ? toRaw(*choice) : QString();
}

// Many of the wrong values are ones a lenient conversion would accept, which makes a missing type
// check visible. The text "false" would turn menuBarEnabled from true to false, the number 1 would
// turn menuBarOnly on, and the text "40" would give a burst limit of 40 in place of 20.
std::vector<SettingRow> settingRows() {
    using P = AppPreferences;
    return {
        {"hasOnboarded", [](const P& p) { return QVariant(p.hasOnboarded()); }, false, "\"yes\""},
        {"heardFrom", [](const P& p) { return QVariant(p.heardFrom()); }, text(""), "true"},
        {"deleteScope", [](const P& p) { return raw(p.deleteScope()); }, text("orluneOnly"), "true"},
        {"burstLimit", [](const P& p) { return QVariant(p.burstLimitRaw()); }, qint64{20}, "\"40\""},
        {"backdrop", [](const P& p) { return raw(p.backdrop()); }, text("plain"), "3"},
        {"runnerTint", [](const P& p) { return raw(p.runnerTint()); }, text("system"), "false"},
        {"runnerColour", [](const P& p) { return QVariant(p.runnerColour()); }, text("FFD629"), "16766505"},
        {"pinnedHoverBlur", [](const P& p) { return QVariant(p.pinnedHoverBlur()); }, false, "1"},
        {"accentChoice", [](const P& p) { return raw(p.accentChoice()); }, text("orlune"), "[]"},
        {"accentCustom", [](const P& p) { return QVariant(p.accentCustom()); }, text("FFD629"), "{}"},
        {"appearance", [](const P& p) { return raw(p.appearance()); }, text("system"), "1"},
        {"menuBarEnabled", [](const P& p) { return QVariant(p.menuBarEnabled()); }, true, "\"false\""},
        {"hotkeysEnabled", [](const P& p) { return QVariant(p.hotkeysEnabled()); }, true, "\"false\""},
        {"menuBarOnly", [](const P& p) { return QVariant(p.menuBarOnly()); }, false, "1"},
        {"menuBarIcon", [](const P& p) { return raw(p.menuBarIcon()); }, text("tamsel"), "7"},
        {"menuBarFacesLeft", [](const P& p) { return QVariant(p.menuBarFacesLeft()); }, false, "\"true\""},
        {"previewStack", [](const P& p) { return raw(p.previewStack()); }, text("fanned"), "true"},
        {"hidesDesktopIcons", [](const P& p) { return QVariant(p.hidesDesktopIcons()); }, false, "0"},
        {"silencesDuringRecording", [](const P& p) { return QVariant(p.silencesDuringRecording()); }, false, "1"},
        {"menuBarAnimates", [](const P& p) { return QVariant(p.menuBarAnimates()); }, false, "\"on\""},
        {"onClose", [](const P& p) { return raw(p.onClose()); }, text("menuBar"), "false"},
        {"notesShownFor", [](const P& p) { return QVariant(p.notesShownFor()); }, text(""), "1.2"},
        {"navigationPlacement", [](const P& p) { return raw(p.navigationPlacement()); }, text("top"), "0"},
        {"galleryLayout", [](const P& p) { return raw(p.galleryLayout()); }, text("grid"), "0"},
        {"restoreLastTab", [](const P& p) { return QVariant(p.restoreLastTab()); }, true, "0"},
        {"lastTab", [](const P& p) { return raw(p.lastTab()); }, text("camera"), "2"},
        {"screenshotsGoToPhotos", [](const P& p) { return QVariant(p.screenshotsGoToPhotos()); }, false, "1"},
        {"screenshotCopiesToClipboard", [](const P& p) { return QVariant(p.screenshotCopiesToClipboard()); }, false,
         "\"true\""},
        {"freezesScreenForRegion", [](const P& p) { return QVariant(p.freezesScreenForRegion()); }, true, "0"},
        {"previewCorner", [](const P& p) { return raw(p.previewCorner()); }, text("bottomRight"), "4"},
        {"previewSeconds", [](const P& p) { return QVariant(p.previewSeconds()); }, 6.0, "\"10\""},
        {"screenshotDirectoryPath", [](const P& p) { return QVariant(p.screenshotPath()); }, text(""), "false"},
        {"recordingDirectoryPath", [](const P& p) { return QVariant(p.recordingPath()); }, text(""), "[\"/tmp\"]"},
        {"exportDirectoryPath", [](const P& p) { return QVariant(p.exportPath()); }, text(""), "7"},
        {"preferredCameraID", [](const P& p) { return QVariant(p.preferredCameraID()); }, text(""), "12"},
        {"cameraSource", [](const P& p) { return raw(p.cameraSource()); }, text("mac"), "true"},
        {"checkForUpdates", [](const P& p) { return QVariant(p.checkForUpdates()); }, true, "\"false\""},
        {"skippedVersion", [](const P& p) { return QVariant(p.skippedVersion()); }, text(""), "2.1"},
        {"offeredVersion", [](const P& p) { return QVariant(p.offeredVersion()); }, text(""), "[]"},
        {"lastUpdateCheck", [](const P& p) { return QVariant(p.lastUpdateCheck()); }, 0.0, "\"1700000000\""},
        {"lastSeenVersion",
         [](const P& p) {
             // None becomes an invalid QVariant, matching the row's fallback, so a version never
             // stored is told apart from a stored text.
             const std::optional<QString> seen = p.lastSeenVersion();
             return seen ? QVariant(*seen) : QVariant();
         },
         QVariant(), "1.3"},
        {"releaseFeed", [](const P& p) { return QVariant(p.releaseFeed()); },
         text("https://api.github.com/repos/renholt/tamsel"), "false"},
    };
}

// Stores of a desktop that prefers light; no settings portal is asked.
class AppPreferencesTest : public ::testing::Test {
protected:
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
};

using AppPreferencesMigrationTest = AppPreferencesTest;

// Needs a start without a settings file. The file is looked for after all the reads, so it shows
// that reading a default doesn't store it either.
TEST_F(AppPreferencesTest, EverySettingReadsItsDefaultWhenNothingIsStored) {
    const AppPreferences preferences(desktop);
    for (const SettingRow& row : settingRows()) EXPECT_EQ(row.read(preferences), row.fallback) << row.key;
    EXPECT_FALSE(QFile::exists(AppPreferences::settingsFilePath())) << "making the store writes nothing";
}

TEST_F(AppPreferencesTest, AValueOfTheWrongTypeReadsAsTheDefault) {
    QByteArray json = "{";
    // Each row adds an entry with a comma behind it, for example "burstLimit": "40", and the
    // unrelated entry after the loop closes the object, because JSON allows no comma before the
    // brace.
    for (const SettingRow& row : settingRows()) json += "\"" + QByteArray(row.key) + "\": " + row.wrongTypedJson + ",";
    json += "\"unrelated\": 1}";
    writeFile(AppPreferences::settingsFilePath(), json);

    const AppPreferences preferences(desktop);
    for (const SettingRow& row : settingRows()) EXPECT_EQ(row.read(preferences), row.fallback) << row.key;
}

TEST_F(AppPreferencesTest, ValuesWrittenByOneRunAreReadBackWithTheirTypes) {
    {
        // The inner block ends this store's life before the file is inspected, so the values found
        // there do not depend on a store that is still open.
        AppPreferences preferences(desktop);
        preferences.setHasOnboarded(true);
        preferences.setBurstLimitRaw(33);
        preferences.setPreviewSeconds(2.5);
        preferences.setAppearance(Appearance::dark);
        preferences.setRestoreLastTab(false);
    }
    const QJsonObject stored = settingsOnDisk();
    EXPECT_TRUE(stored.value(QStringLiteral("hasOnboarded")).isBool());
    EXPECT_EQ(stored.value(QStringLiteral("burstLimit")).toInteger(), 33);
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("previewSeconds")).toDouble(), 2.5);
    EXPECT_EQ(stored.value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
    // Compared as a JSON value because toBool() would give false for a missing key as well.
    EXPECT_EQ(stored.value(QStringLiteral("restoreLastTab")), QJsonValue(false));

    // The next run: a file written earlier, read by a store that never saw it.
    const QByteArray earlierRun = QJsonDocument(stored).toJson();
    // Removed while settingsFilePath() still gives the first run's place. The path is asked for
    // again once the variable has changed, so the copy is written for the new place and not over
    // the old file.
    ASSERT_TRUE(QFile::remove(AppPreferences::settingsFilePath()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir::homePath() + QStringLiteral("/next-run")));
    writeFile(AppPreferences::settingsFilePath(), earlierRun);
    const AppPreferences nextRun(desktop);
    EXPECT_TRUE(nextRun.hasOnboarded());
    EXPECT_EQ(nextRun.burstLimitRaw(), 33) << "a stored value outside the choices is passed on unchanged";
    EXPECT_DOUBLE_EQ(nextRun.previewSeconds(), 2.5);
    EXPECT_EQ(nextRun.appearance(), Appearance::dark);
    EXPECT_FALSE(nextRun.restoreLastTab());
}

// A text that names no choice reads as none, unlike a value of the wrong type, which reads as the
// default. Names are matched with their case, so "Side" is not side.
TEST_F(AppPreferencesTest, ChoicesAreStoredAsTheirTextsAndATextNamingNoneReadsAsNone) {
    {
        AppPreferences preferences(desktop);
        preferences.setNavigationPlacement(NavigationPlacement::side);
        preferences.setGalleryLayout(GalleryLayout::list);
    }
    const QJsonObject stored = settingsOnDisk();
    EXPECT_EQ(stored.value(QStringLiteral("navigationPlacement")), QJsonValue(QStringLiteral("side")));
    EXPECT_EQ(stored.value(QStringLiteral("galleryLayout")), QJsonValue(QStringLiteral("list")));

    struct Row {
        const char* json;
        std::optional<NavigationPlacement> placement;
        std::optional<GalleryLayout> layout;
    };
    const Row rows[] = {
        {R"({"navigationPlacement": "top", "galleryLayout": "grid"})", NavigationPlacement::top, GalleryLayout::grid},
        {R"({"navigationPlacement": "side", "galleryLayout": "list"})", NavigationPlacement::side, GalleryLayout::list},
        {R"({"navigationPlacement": "Side", "galleryLayout": "mosaic"})", std::nullopt, std::nullopt},
        {R"({"navigationPlacement": "", "galleryLayout": ""})", std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        // The same path is rewritten for each row and a new store made after it, so no row sees
        // the choices of the one before.
        writeFile(AppPreferences::settingsFilePath(), row.json);
        const AppPreferences preferences(desktop);
        EXPECT_EQ(preferences.navigationPlacement(), row.placement) << row.json;
        EXPECT_EQ(preferences.galleryLayout(), row.layout) << row.json;
    }
}

// JSON has a single number type, so the setting decides what a number means: 40.0 is the integer
// 40 and 9 is the decimal 9.0.
TEST_F(AppPreferencesTest, WholeNumbersServeBothIntegerAndDecimalSettings) {
    writeFile(AppPreferences::settingsFilePath(), R"({"burstLimit": 40.0, "previewSeconds": 9})");
    const AppPreferences preferences(desktop);
    EXPECT_EQ(preferences.burstLimitRaw(), 40);
    EXPECT_DOUBLE_EQ(preferences.previewSeconds(), 9.0);

    writeFile(AppPreferences::settingsFilePath(), R"({"burstLimit": 40.5})");
    const AppPreferences fractional(desktop);
    // 40.5 falls back to the default 20; cutting it to 40 or rounding it to 41 would fail here.
    EXPECT_EQ(fractional.burstLimitRaw(), 20) << "a fraction is no integer";
}

TEST_F(AppPreferencesTest, AWriteThroughOneStoreIsReadByAnother) {
    // Made before the write on purpose: a store that took a copy of the settings at construction
    // would still give the old icon.
    const AppPreferences reader(desktop);
    AppPreferences writer(desktop);
    writer.setMenuBarIcon(MenuBarIcon::cat);
    EXPECT_EQ(reader.menuBarIcon(), MenuBarIcon::cat);
}

// The path is the user's choice and the directory is what is used now. The directory is worked out
// at each call from whether the chosen folder exists, so deleting the folder changes the answer
// without a write to the store.
TEST_F(AppPreferencesTest, ScreenshotFolderFallsBackWhileTheChosenFolderIsMissing) {
    AppPreferences preferences(desktop);
    EXPECT_EQ(preferences.screenshotDirectory(), CaptureFileNaming::outputDirectory());
    EXPECT_EQ(preferences.recordingDirectory(), CaptureFileNaming::outputDirectory());

    const QString chosen = QDir::homePath() + QStringLiteral("/Shots");
    // The folder must exist before the first expectation, or the fallback would be returned in its
    // place.
    ASSERT_TRUE(QDir().mkpath(chosen));
    preferences.setScreenshotPath(chosen);
    preferences.setRecordingPath(chosen);
    EXPECT_EQ(preferences.screenshotDirectory(), chosen);
    EXPECT_EQ(preferences.recordingDirectory(), chosen);

    ASSERT_TRUE(QDir(chosen).removeRecursively());
    EXPECT_EQ(preferences.screenshotDirectory(), CaptureFileNaming::outputDirectory());
    EXPECT_EQ(preferences.screenshotPath(), chosen) << "the choice is kept";

    ASSERT_TRUE(QDir().mkpath(chosen));
    EXPECT_EQ(preferences.screenshotDirectory(), chosen) << "used again once it exists again";
}

// Runs with a light and a dark desktop so that each explicit choice is tried once against a
// desktop that prefers the opposite. Only system gives the desktop's own scheme.
TEST_F(AppPreferencesTest, PanelColorSchemeFollowsAnExplicitAppearance) {
    for (const ColorScheme desktopScheme : {ColorScheme::light, ColorScheme::dark}) {
        AppPreferences preferences([desktopScheme] { return desktopScheme; });
        // Each step sets the appearance it needs, so the second round doesn't depend on what the
        // first one left stored.
        preferences.setAppearance(Appearance::dark);
        EXPECT_EQ(preferences.panelColorScheme(), ColorScheme::dark);
        preferences.setAppearance(Appearance::light);
        EXPECT_EQ(preferences.panelColorScheme(), ColorScheme::light);
        preferences.setAppearance(Appearance::system);
        EXPECT_EQ(preferences.panelColorScheme(), desktopScheme);
    }
}

// The two files overlap in appearance alone: the current file's light wins over the older dark,
// while the icon and the capture entry, missing from the current file, are filled in.
TEST_F(AppPreferencesMigrationTest, ContainerSettingsFillOnlyKeysWithoutAValue) {
    writeFile(AppPreferences::containerSettingsFilePath(),
              R"({"menuBarIcon": "swim", "appearance": "dark", "hotkeyCapture": 12})");
    writeFile(AppPreferences::settingsFilePath(), R"({"appearance": "light"})");

    AppPreferences::migrateFromContainer();
    AppPreferences preferences(desktop);
    // Looks at the raw entry because the import copies the old name "swim" unchanged.
    EXPECT_EQ(preferences.storedValue(QStringLiteral("menuBarIcon")), QVariant(QStringLiteral("swim")));
    EXPECT_EQ(preferences.appearance(), Appearance::light);
    EXPECT_EQ(preferences.storedValue(QStringLiteral("hotkeyCapture")).toLongLong(), 12) << "every key is copied";
    EXPECT_EQ(preferences.storedValue(QStringLiteral("migratedFromContainer")), QVariant(true));

    // Works on the stored name, so it has to come after the import to catch a name that was
    // imported. Here "swim" becomes hike, facing right.
    preferences.migrateMenuBarIcon();
    EXPECT_EQ(preferences.menuBarIcon(), MenuBarIcon::hike);
    EXPECT_FALSE(preferences.menuBarFacesLeft());
}

TEST_F(AppPreferencesMigrationTest, TheImportRunsOncePerUser) {
    writeFile(AppPreferences::containerSettingsFilePath(), R"({"backdrop": "dusk"})");
    AppPreferences::migrateFromContainer();
    AppPreferences preferences(desktop);
    EXPECT_EQ(preferences.backdrop(), Backdrop::dusk);

    // Offers a setting that the first import did not fill, so a second import would show as
    // accent. The migratedFromContainer entry left by the first run keeps it at the default.
    writeFile(AppPreferences::containerSettingsFilePath(), R"({"runnerTint": "accent"})");
    AppPreferences::migrateFromContainer();
    EXPECT_EQ(preferences.runnerTint(), RunnerTint::system) << "the changed old file is not read again";
}

// The import is a static call that goes past the store made here. That store must still pick up
// the new entry, so plain turns to dusk in the same object without making it again.
TEST_F(AppPreferencesMigrationTest, TheApplicationsStoreMadeBeforeTheImportReadsWhatWasImported) {
    writeFile(AppPreferences::containerSettingsFilePath(), R"({"backdrop": "dusk"})");
    // Puts a settings file in place before the store is made, so the import adds to a file the
    // store already knows.
    writeFile(AppPreferences::settingsFilePath(), R"({"appearance": "light"})");
    const AppPreferences preferences(desktop);
    EXPECT_EQ(preferences.backdrop(), Backdrop::plain);
    AppPreferences::migrateFromContainer();
    EXPECT_EQ(preferences.backdrop(), Backdrop::dusk);
}

// The import marks itself done even if it found nothing usable. A file that turns up or is
// repaired later is therefore ignored, which the second half of each round shows with valid
// content.
TEST_F(AppPreferencesMigrationTest, AMissingOrBrokenFileImportsNothingAndIsNotTriedAgain) {
    const struct {
        const char* name;
        // No value means that no file is written at all, which differs from a file with unusable
        // content.
        std::optional<QByteArray> content;
    } cases[] = {{"missing", std::nullopt}, {"not JSON", "not json"}, {"not an object", "[1, 2]"}};
    for (const auto& row : cases) {
        // A user of their own for every case.
        const QString home = QDir::homePath() + QStringLiteral("/") + QString::fromLatin1(row.name);
        // Both variables are set before a path is asked for, so neither the files nor the done
        // mark of an earlier case are met. QDir::homePath() reads HOME, so the homes nest: the
        // second case lives in a folder inside the home of the first.
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        if (row.content) writeFile(AppPreferences::containerSettingsFilePath(), *row.content);

        AppPreferences::migrateFromContainer();
        const AppPreferences preferences(desktop);
        // The mark is there although nothing was imported.
        EXPECT_EQ(preferences.storedValue(QStringLiteral("migratedFromContainer")), QVariant(true)) << row.name;

        writeFile(AppPreferences::containerSettingsFilePath(), R"({"appearance": "dark"})");
        AppPreferences::migrateFromContainer();
        EXPECT_EQ(preferences.appearance(), Appearance::system) << row.name << ": not tried again";
    }
}

// A retired name is replaced by a current one, and a name ending in left is split into the icon
// and the direction. So "swimleft" becomes hike with the direction set, and "swim" becomes hike
// with it cleared.
TEST_F(AppPreferencesMigrationTest, RetiredGlyphsAreReplaced) {
    const struct {
        const char* stored;
        const char* icon;
        bool facesLeft;
    } cases[] = {
        {"pushup", "liftbro", false}, {"pushupleft", "liftbro", true}, {"onearm", "liftbro", false},
        {"flex", "liftbro", false},   {"swim", "hike", false},         {"swimleft", "hike", true},
        {"lens", "tamsel", false},    {"shutter", "tamsel", false},    {"bikeleft", "bike", true},
        {"hikeleft", "hike", true},   {"cat", "cat", true},            {"unicorn", "unicorn", true},
    };
    AppPreferences preferences(desktop);
    for (const auto& row : cases) {
        // Puts the old name into the settings as text, since the typed setter takes a MenuBarIcon
        // and not a retired name.
        editSettingByHand(QStringLiteral("menuBarIcon"), QString::fromLatin1(row.stored));
        // Set to true before each migration, so a false afterwards can come only from the
        // migration: "flex" clears it, while "cat" leaves it alone.
        preferences.setMenuBarFacesLeft(true);  // a current or unknown name keeps its direction
        preferences.migrateMenuBarIcon();
        // Compares the stored text and not the typed choice, so that a name the migration leaves
        // as it is, such as "unicorn", can be checked in the same way.
        EXPECT_EQ(preferences.storedValue(QStringLiteral("menuBarIcon")), QVariant(QString::fromLatin1(row.icon)))
            << row.stored;
        EXPECT_EQ(preferences.menuBarFacesLeft(), row.facesLeft) << row.stored;
    }
}

}  // namespace
