/*
 * Checks that each choice kept in the settings file uses fixed texts, so files written earlier
 * keep their meaning. For each setting a table pairs the texts with their values and names a
 * fallback and some texts that must not be recognised. One shared routine edits the file by hand,
 * reads through the store's getter, writes through its setter and compares the text on disk. The
 * getters and setters are passed as member pointers, so settings of different types go through the
 * same steps. A change to any text in these tables would make existing files read as the fallback.
 */
#include "core/app_preferences.h"
#include "support/hand_edited_setting.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The settings file's own text under a key, as another build would read it.
QString textOnDisk(const char* key) {
    // Reads the file directly and not through the store, so a value held only in memory does not
    // count as written. A missing file, a missing key and a value that is not text all give an
    // empty string.
    QFile file(AppPreferences::settingsFilePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(key)).toString();
}

// A stored choice: every text the settings file holds for it and the choice
// each stands for, the choice a text naming none reads as, and such texts.
template <typename Choice>
struct StoredChoice {
    const char* key;
    // A pointer to the getter, and below it one to the setter, let one template serve every
    // setting whatever its type.
    Choice (AppPreferences::*read)() const;
    void (AppPreferences::*write)(Choice);
    std::vector<std::pair<const char*, Choice>> texts;
    Choice fallback;
    // Near misses of the known texts are the most useful here, such as another case or a longer
    // word.
    std::vector<const char*> unknown;
};

// Each text reads as its choice and the choice is written back as the same
// text; an unknown text reads as the default and stays in the file as it was.
template <typename Choice>
void expectTheFileFormatKept(const StoredChoice<Choice>& setting) {
    SCOPED_TRACE(setting.key);
    // One store serves the whole table, so each read has to give the text just edited in and not
    // the choice read before it.
    AppPreferences store([] { return ColorScheme::light; });
    for (const auto& [text, choice] : setting.texts) {
        editSettingByHand(QLatin1String(setting.key), QString::fromLatin1(text));
        // The parentheses are needed because a call binds more tightly than the member pointer
        // operator.
        EXPECT_EQ((store.*setting.read)(), choice) << text;
        (store.*setting.write)(choice);
        // Saving an unchanged choice must not alter its spelling, or a round trip would change the
        // file's format.
        EXPECT_EQ(textOnDisk(setting.key), QLatin1String(text)) << "written back as it was read";
    }
    for (const char* text : setting.unknown) {
        editSettingByHand(QLatin1String(setting.key), QString::fromLatin1(text));
        EXPECT_EQ((store.*setting.read)(), setting.fallback) << '"' << text << '"';
        // The unknown text has to survive a read, so a choice that only another build knows is not
        // lost by opening the file with this one.
        EXPECT_EQ(textOnDisk(setting.key), QLatin1String(text)) << "reading rewrites nothing";
    }
}

using P = AppPreferences;

TEST(StoredChoices, EachChoiceReadsAndWritesTheTextsEarlierSettingsFilesHold) {
    // Case counts: "Both" is not "both" and reads as orluneOnly. The empty text is no choice
    // either.
    expectTheFileFormatKept(StoredChoice<DeleteScope>{
        "deleteScope", &P::deleteScope, &P::setDeleteScope,
        {{"orluneOnly", DeleteScope::orluneOnly}, {"both", DeleteScope::both}},
        DeleteScope::orluneOnly, {"everywhere", "Both", ""}});
    expectTheFileFormatKept(StoredChoice<Backdrop>{
        "backdrop", &P::backdrop, &P::setBackdrop,
        {{"plain", Backdrop::plain}, {"sunrise", Backdrop::sunrise}, {"dusk", Backdrop::dusk},
         {"bloom", Backdrop::bloom}, {"ember", Backdrop::ember}, {"orchid", Backdrop::orchid},
         {"mint", Backdrop::mint}, {"graphite", Backdrop::graphite}, {"wallpaper", Backdrop::wallpaper}},
        Backdrop::plain, {"aurora", "Dusk"}});
    // The whole text has to match: "custom:FF0000" begins with a known text but still reads as
    // system.
    expectTheFileFormatKept(StoredChoice<RunnerTint>{
        "runnerTint", &P::runnerTint, &P::setRunnerTint,
        {{"system", RunnerTint::system}, {"accent", RunnerTint::accent}, {"custom", RunnerTint::custom}},
        RunnerTint::system, {"zebra", "custom:FF0000"}});
    // The fallback is orlune and not the first entry, so the order of a table does not decide the
    // default.
    expectTheFileFormatKept(StoredChoice<AccentChoice>{
        "accentChoice", &P::accentChoice, &P::setAccentChoice,
        {{"system", AccentChoice::system}, {"orlune", AccentChoice::orlune}, {"custom", AccentChoice::custom}},
        AccentChoice::orlune, {"neon", "System"}});
    expectTheFileFormatKept(StoredChoice<Appearance>{
        "appearance", &P::appearance, &P::setAppearance,
        {{"light", Appearance::light}, {"system", Appearance::system}, {"dark", Appearance::dark}},
        Appearance::system, {"sepia", "Dark"}});
    // "hikeleft" starts with the known "hike" and still reads as tamsel, so a matching beginning
    // is not enough.
    expectTheFileFormatKept(StoredChoice<MenuBarIcon>{
        "menuBarIcon", &P::menuBarIcon, &P::setMenuBarIcon,
        {{"tamsel", MenuBarIcon::tamsel}, {"film", MenuBarIcon::film}, {"cat", MenuBarIcon::cat},
         {"beagle", MenuBarIcon::beagle}, {"horse", MenuBarIcon::horse}, {"frog", MenuBarIcon::frog},
         {"liftbro", MenuBarIcon::liftbro}, {"bike", MenuBarIcon::bike}, {"hike", MenuBarIcon::hike}},
        MenuBarIcon::tamsel, {"unicorn", "hikeleft", ""}});
    expectTheFileFormatKept(StoredChoice<PreviewStack>{
        "previewStack", &P::previewStack, &P::setPreviewStack,
        {{"fanned", PreviewStack::fanned}, {"piled", PreviewStack::piled}},
        PreviewStack::fanned, {"Piled", "stacked"}});
    // The wrongly cased "Quit" reads as menuBar, so a slip in a hand edit does not select quit.
    expectTheFileFormatKept(StoredChoice<OnClose>{
        "onClose", &P::onClose, &P::setOnClose, {{"menuBar", OnClose::menuBar}, {"quit", OnClose::quit}},
        OnClose::menuBar, {"Quit", "bogus"}});
    expectTheFileFormatKept(StoredChoice<NavTab>{
        "lastTab", &P::lastTab, &P::setLastTab,
        {{"camera", NavTab::camera}, {"gallery", NavTab::gallery}, {"screen", NavTab::screen},
         {"settings", NavTab::settings}},
        NavTab::camera, {"nonsense", "Gallery"}});
    // The stored spelling is "centre". The other spelling, "center", is unknown and gives
    // bottomRight.
    expectTheFileFormatKept(StoredChoice<PreviewCorner>{
        "previewCorner", &P::previewCorner, &P::setPreviewCorner,
        {{"bottomRight", PreviewCorner::bottomRight}, {"bottomLeft", PreviewCorner::bottomLeft},
         {"topRight", PreviewCorner::topRight}, {"topLeft", PreviewCorner::topLeft},
         {"centre", PreviewCorner::centre}},
        PreviewCorner::bottomRight, {"center", "diagonal"}});
    // The capital P matters: "iphone" is unknown and reads as mac.
    expectTheFileFormatKept(StoredChoice<CameraSource>{
        "cameraSource", &P::cameraSource, &P::setCameraSource,
        {{"mac", CameraSource::mac}, {"iPhone", CameraSource::iPhone}},
        CameraSource::mac, {"android", "iphone"}});
    // The stored text can differ from the enumerator: spaceBlue is kept as "space-blue", and
    // "spaceBlue" itself is unknown. Renaming an enumerator must therefore leave the text alone. A
    // text shaped like a path, "../x", gives midnight as any other unknown text does.
    expectTheFileFormatKept(StoredChoice<AppIcon>{
        "selectedIcon", &P::selectedIcon, &P::setSelectedIcon,
        {{"midnight", AppIcon::midnight}, {"graphite", AppIcon::graphite}, {"silver", AppIcon::silver},
         {"space-blue", AppIcon::spaceBlue}, {"rose", AppIcon::rose}},
        AppIcon::midnight, {"../x", "spaceBlue"}});
}

}  // namespace
