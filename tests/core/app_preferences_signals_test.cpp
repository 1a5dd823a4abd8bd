/*
 * Checks when the preferences store announces a change: once for a value that differs from the one
 * read, and not at all for an equal one. A table pairs each setting's signal with ways to write
 * it, and one test runs every row through the same sequence of writes while another compares the
 * table with the properties Qt's meta-object lists, so that a new writable property without a row
 * fails. The remaining tests cover what the table can't express: a wrongly typed entry in the
 * file, the panel scheme derived from two sources, and shortcuts stored as a pair of entries. The
 * fixture supplies the desktop's scheme through a callable the store is built with.
 */
#include "core/app_preferences.h"
#include "notify_spies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// One setting: its change signal, a write of a value other than its default,
// and a write of the value it reads.
struct SettingCase {
    // Identifies the row: the spy is looked up by it, and its method index is matched with the
    // properties' notify signals.
    QMetaMethod signal;
    std::function<void(AppPreferences&)> change;
    std::function<void(AppPreferences&)> writeRead;
    // Whether a signal argument is the value the setting reads.
    std::function<bool(const AppPreferences&, const QVariant&)> isRead;
};

// Writes what a setting reads; a setting read as none (nothing stored, or a
// stored value that names no choice) has nothing to write.
template <typename Write, typename Value>
void writeBack(AppPreferences& store, Write write, const Value& value) {
    (store.*write)(value);
}
// Both overloads accept an optional, and the compiler takes this one as the more specialised; it
// unwraps the value before the setter is called.
template <typename Write, typename Value>
void writeBack(AppPreferences& store, Write write, const std::optional<Value>& value) {
    if (value) (store.*write)(*value);
}

// Binds a getter, a setter and a signal of the store into a row of closures, so that settings of
// different types fit one vector. The closures capture by value and take the store as an argument,
// so a row can outlive any store it is used on.
template <typename Read, typename Write, typename Signal, typename Value>
SettingCase setting(Read read, Write write, Signal signal, Value other) {
    return {QMetaMethod::fromSignal(signal), [write, other](AppPreferences& store) { (store.*write)(other); },
            [read, write](AppPreferences& store) { writeBack(store, write, (store.*read)()); },
            [read](const AppPreferences& store, const QVariant& argument) {
                using Read_t = std::decay_t<decltype((store.*read)())>;
                // The argument is unpacked as the getter's own return type, so for a getter that
                // returns an optional the comparison is between two optionals.
                return argument.value<Read_t>() == (store.*read)();
            }};
}

QString text(const char* value) { return QString::fromUtf8(value); }

// The last value of each row must differ from the setting's default, or the change would be no
// change and the row would fail. That is why settings that default to true, such as
// menuBarEnabled, are given false here.
std::vector<SettingCase> settingCases() {
    using P = AppPreferences;
    return {
        setting(&P::hasOnboarded, &P::setHasOnboarded, &P::hasOnboardedChanged, true),
        setting(&P::heardFrom, &P::setHeardFrom, &P::heardFromChanged, text("a friend")),
        setting(&P::deleteScope, &P::setDeleteScope, &P::deleteScopeChanged, DeleteScope::both),
        setting(&P::burstLimitRaw, &P::setBurstLimitRaw, &P::burstLimitRawChanged, qint64{40}),
        setting(&P::backdrop, &P::setBackdrop, &P::backdropChanged, Backdrop::dusk),
        setting(&P::runnerTint, &P::setRunnerTint, &P::runnerTintChanged, RunnerTint::accent),
        setting(&P::runnerColour, &P::setRunnerColour, &P::runnerColourChanged, text("102030")),
        setting(&P::pinnedHoverBlur, &P::setPinnedHoverBlur, &P::pinnedHoverBlurChanged, true),
        setting(&P::accentChoice, &P::setAccentChoice, &P::accentChoiceChanged, AccentChoice::custom),
        setting(&P::accentCustom, &P::setAccentCustom, &P::accentCustomChanged, text("102030")),
        setting(&P::appearance, &P::setAppearance, &P::appearanceChanged, Appearance::dark),
        setting(&P::menuBarEnabled, &P::setMenuBarEnabled, &P::menuBarEnabledChanged, false),
        setting(&P::menuBarOnly, &P::setMenuBarOnly, &P::menuBarOnlyChanged, true),
        setting(&P::menuBarIcon, &P::setMenuBarIcon, &P::menuBarIconChanged, MenuBarIcon::cat),
        setting(&P::menuBarFacesLeft, &P::setMenuBarFacesLeft, &P::menuBarFacesLeftChanged, true),
        setting(&P::previewStack, &P::setPreviewStack, &P::previewStackChanged, PreviewStack::piled),
        setting(&P::hidesDesktopIcons, &P::setHidesDesktopIcons, &P::hidesDesktopIconsChanged, true),
        setting(&P::silencesDuringRecording, &P::setSilencesDuringRecording, &P::silencesDuringRecordingChanged,
                true),
        setting(&P::menuBarAnimates, &P::setMenuBarAnimates, &P::menuBarAnimatesChanged, true),
        setting(&P::onClose, &P::setOnClose, &P::onCloseChanged, OnClose::quit),
        setting(&P::notesShownFor, &P::setNotesShownFor, &P::notesShownForChanged, text("2.1")),
        setting(&P::navigationPlacement, &P::setNavigationPlacement, &P::navigationPlacementChanged,
                NavigationPlacement::side),
        setting(&P::galleryLayout, &P::setGalleryLayout, &P::galleryLayoutChanged, GalleryLayout::list),
        setting(&P::restoreLastTab, &P::setRestoreLastTab, &P::restoreLastTabChanged, false),
        setting(&P::lastTab, &P::setLastTab, &P::lastTabChanged, NavTab::gallery),
        setting(&P::screenshotsGoToPhotos, &P::setScreenshotsGoToPhotos, &P::screenshotsGoToPhotosChanged, true),
        setting(&P::screenshotCopiesToClipboard, &P::setScreenshotCopiesToClipboard,
                &P::screenshotCopiesToClipboardChanged, true),
        setting(&P::freezesScreenForRegion, &P::setFreezesScreenForRegion, &P::freezesScreenForRegionChanged, false),
        setting(&P::previewCorner, &P::setPreviewCorner, &P::previewCornerChanged, PreviewCorner::topLeft),
        setting(&P::previewSeconds, &P::setPreviewSeconds, &P::previewSecondsChanged, 2.5),
        setting(&P::screenshotPath, &P::setScreenshotPath, &P::screenshotPathChanged, text("/tmp/shots")),
        setting(&P::recordingPath, &P::setRecordingPath, &P::recordingPathChanged, text("/tmp/movies")),
        setting(&P::exportPath, &P::setExportPath, &P::exportPathChanged, text("/tmp/exports")),
        setting(&P::preferredCameraID, &P::setPreferredCameraID, &P::preferredCameraIDChanged, text("/dev/video2")),
        setting(&P::cameraSource, &P::setCameraSource, &P::cameraSourceChanged, CameraSource::iPhone),
        setting(&P::productWebsite, &P::setProductWebsite, &P::productWebsiteChanged, text("https://example.org")),
        setting(&P::sourceRepository, &P::setSourceRepository, &P::sourceRepositoryChanged,
                text("https://example.com/tamsel")),
        setting(&P::selectedIcon, &P::setSelectedIcon, &P::selectedIconChanged, AppIcon::rose),
        setting(&P::hotkeysEnabled, &P::setHotkeysEnabled, &P::hotkeysEnabledChanged, false),
        setting(&P::checkForUpdates, &P::setCheckForUpdates, &P::checkForUpdatesChanged, false),
        setting(&P::skippedVersion, &P::setSkippedVersion, &P::skippedVersionChanged, text("2.1")),
        setting(&P::offeredVersion, &P::setOfferedVersion, &P::offeredVersionChanged, text("2.1")),
        setting(&P::lastUpdateCheck, &P::setLastUpdateCheck, &P::lastUpdateCheckChanged, 1234.5),
        setting(&P::lastSeenVersion, &P::setLastSeenVersion, &P::lastSeenVersionChanged, text("1.3")),
        setting(&P::releaseFeed, &P::setReleaseFeed, &P::releaseFeedChanged, text("https://example.org/repos/a/b")),
    };
}

// A desktop whose preference the test sets by hand, as a watcher of the
// desktop would tell the store.
class AppPreferencesSignals : public ::testing::Test {
protected:
    // Sets the scheme before telling the store, so that a store asking the callable during the
    // notification gets the new one. Without a store it just sets the value, which is what a test
    // needs before its store exists.
    void desktopPrefers(ColorScheme scheme, AppPreferences* store = nullptr) {
        desktopScheme = scheme;
        if (store) store->desktopSchemeChanged();
    }

    ColorScheme desktopScheme = ColorScheme::light;
    // Reads the member at each call rather than a copy of it, so a later desktopPrefers shows
    // through. It holds this, so a store must not use it after the fixture is gone; the stores
    // here are locals of the test bodies and end earlier.
    const AppPreferences::DesktopScheme desktop = [this] { return desktopScheme; };
};

TEST_F(AppPreferencesSignals, EachSettingAnnouncesARealChangeOnceWithTheNewValueAndAnEqualValueNever) {
    for (const SettingCase& row : settingCases()) {
        const std::string name = row.signal.name().toStdString();
        // A new store and new spies for each row let the counts start at zero.
        AppPreferences store(desktop);
        const NotifySpies notices(store);
        const QSignalSpy* own = notices.of(row.signal);
        // Ends the test here, because the pointer is dereferenced further down.
        ASSERT_NE(own, nullptr) << name << " notifies no property";

        // Writes the default over itself. A setting that reads as none, as lastSeenVersion does at
        // first, is not written at all, and the total is 0 either way.
        row.writeRead(store);
        EXPECT_EQ(notices.total(), 0) << name << ": the default written";

        row.change(store);
        ASSERT_EQ(own->size(), 1) << name;
        EXPECT_TRUE(row.isRead(store, own->at(0).at(0))) << name << " carries another value than is read";
        // One emission of the row's own signal is not enough: a setter that also set off another
        // property's signal would show up in this list.
        EXPECT_EQ(notices.othersEmitted(row.signal), QStringList()) << name;

        // Both calls now write the value already held, once as read back and once as given in the
        // table, so the total stays at the 1 from the real change.
        row.writeRead(store);
        row.change(store);
        EXPECT_EQ(notices.total(), 1) << name << ": the changed value written again";
    }
}

TEST_F(AppPreferencesSignals, EveryWritablePropertyNotifiesThroughASignalOfItsOwnThatTheTableCovers) {
    std::set<int> covered;
    for (const SettingCase& row : settingCases()) covered.insert(row.signal.methodIndex());
    std::set<int> seen;
    const QMetaObject& meta = AppPreferences::staticMetaObject;
    // Starting at propertyOffset leaves out what QObject brings along, such as objectName, which
    // is writable but has no row in the table.
    for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index) {
        const QMetaProperty property = meta.property(index);
        if (!property.isWritable()) continue;
        // Checked before the index is used, since a property without a notify signal gives -1, and
        // two of those would look like a shared signal.
        ASSERT_TRUE(property.hasNotifySignal()) << property.name();
        const int notify = property.notifySignalIndex();
        // The second member of insert's result is false when the index was already in the set,
        // which means an earlier property uses the same signal.
        EXPECT_TRUE(seen.insert(notify).second) << property.name() << " shares its notify signal";
        EXPECT_TRUE(covered.count(notify)) << property.name() << " has no row";
    }
}

TEST_F(AppPreferencesSignals, AWrongTypedValueOverwrittenByTheDefaultIsNoChange) {
    // Opening a file for writing does not create its folder, so the folder comes first.
    QDir().mkpath(QFileInfo(AppPreferences::settingsFilePath()).absolutePath());
    QFile file(AppPreferences::settingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"menuBarEnabled": "false"})");
    // Closing flushes the text to disk before the store is made and reads it.
    file.close();

    AppPreferences store(desktop);
    QSignalSpy changes(&store, &AppPreferences::menuBarEnabledChanged);
    ASSERT_TRUE(store.menuBarEnabled()) << "read as the default";
    // The stored text "false" is no boolean, so the setting reads as true. Writing true leaves the
    // reading as it was, hence no signal, yet the entry in the file is replaced by a real boolean.
    store.setMenuBarEnabled(true);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(store.storedValue(QStringLiteral("menuBarEnabled")), QVariant(true)) << "stored all the same";
}

TEST_F(AppPreferencesSignals, ThePanelSchemeIsAnnouncedWhenTheAppearanceOrTheFollowedDesktopChangesIt) {
    desktopPrefers(ColorScheme::light);
    AppPreferences store(desktop);
    QSignalSpy panels(&store, &AppPreferences::panelColorSchemeChanged);
    // Returns the schemes announced since the last call and empties the spy, so each expectation
    // sees just the emissions of the step before it.
    const auto announced = [&panels] {
        std::vector<ColorScheme> schemes;
        for (const QList<QVariant>& arguments : panels) schemes.push_back(arguments.at(0).value<ColorScheme>());
        panels.clear();
        return schemes;
    };
    using Schemes = std::vector<ColorScheme>;

    const struct {
        Appearance appearance;
        Schemes announced;
    } writes[] = {
        {Appearance::light, {}},  // the desktop's scheme chosen explicitly
        {Appearance::dark, {ColorScheme::dark}},
        {Appearance::dark, {}},
        {Appearance::system, {ColorScheme::light}},  // follows the desktop
        {Appearance::system, {}},
    };
    // The rows build on one another in one store and their order matters. The desktop is light
    // throughout, so the panel goes light, dark, dark, light, light, and the two steps where it
    // turns are the two that announce.
    for (const auto& row : writes) {
        store.setAppearance(row.appearance);
        EXPECT_EQ(announced(), row.announced) << static_cast<int>(row.appearance);
    }

    // The last row left the appearance at system, so the desktop's change passes through to the
    // panel.
    desktopPrefers(ColorScheme::dark, &store);
    EXPECT_EQ(announced(), Schemes{ColorScheme::dark}) << "followed";
    desktopPrefers(ColorScheme::dark, &store);
    EXPECT_EQ(announced(), Schemes{}) << "no change";
    store.setAppearance(Appearance::dark);
    EXPECT_EQ(announced(), Schemes{}) << "already dark";
    // The appearance is now dark by choice: the panel stays dark although the desktop turns light,
    // so there is nothing to announce.
    desktopPrefers(ColorScheme::light, &store);
    EXPECT_EQ(announced(), Schemes{}) << "not followed while the appearance is chosen";
}

TEST_F(AppPreferencesSignals, AShortcutsCombinationIsWrittenAndRemovedWholeAndAnnouncedWhenItChanges) {
    AppPreferences store(desktop);
    QSignalSpy changes(&store, &AppPreferences::hotkeyBindingChanged);
    const auto stored = [&store](const char* entry) { return store.storedValue(QString::fromUtf8(entry)); };
    store.setHotkeyBinding(text("shotRegion"), 0, 256);
    EXPECT_EQ(stored("hotkey.shotRegion.key").toLongLong(), 0);
    EXPECT_EQ(stored("hotkey.shotRegion.modifiers").toLongLong(), 256);
    // Two entries are written for a shortcut but one signal stands for the pair, so after a first
    // write and an equal second one the count is 1.
    store.setHotkeyBinding(text("shotRegion"), 0, 256);
    ASSERT_EQ(changes.size(), 1) << "the same combination again is no change";
    EXPECT_EQ(changes.at(0).at(0).toString(), text("shotRegion"));
    // A second store, made while the first still lives, finds the combination too, so it is not
    // held in the first store alone.
    const AppPreferences nextRun(desktop);
    EXPECT_EQ(nextRun.storedValue(text("hotkey.shotRegion.modifiers")).toLongLong(), 256) << "kept in the file";

    store.removeHotkeyBinding(text("shotRegion"));
    store.removeHotkeyBinding(text("shotRegion"));
    // isValid tells a removed entry from a stored 0, since an absent value would also convert to
    // 0.
    EXPECT_FALSE(stored("hotkey.shotRegion.key").isValid());
    EXPECT_FALSE(stored("hotkey.shotRegion.modifiers").isValid());
    EXPECT_EQ(changes.size(), 2) << "removing what is not there is no change";
}

}  // namespace
