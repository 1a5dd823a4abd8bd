#pragma once

#include "core/capture_folders.h"
#include "core/menu_bar_icon.h"
#include "core/preference_choices.h"
#include "platform/desktop/color_scheme.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// The keys under which the settings are stored. They are the interface: any
// component may read a key straight from the settings file and sees what every
// AppPreferences sees.
namespace PreferenceKeys {
inline constexpr auto hasOnboarded = "hasOnboarded";
// Where the user heard of Orlune, when they said.
inline constexpr auto heardFrom = "heardFrom";
inline constexpr auto deleteScope = "deleteScope";
inline constexpr auto burstLimit = "burstLimit";
inline constexpr auto backdrop = "backdrop";
inline constexpr auto runnerTint = "runnerTint";
inline constexpr auto runnerColour = "runnerColour";
inline constexpr auto pinnedHoverBlur = "pinnedHoverBlur";
inline constexpr auto accentChoice = "accentChoice";
inline constexpr auto accentCustom = "accentCustom";
inline constexpr auto appearance = "appearance";
inline constexpr auto menuBarEnabled = "menuBarEnabled";
inline constexpr auto menuBarOnly = "menuBarOnly";
inline constexpr auto menuBarIcon = "menuBarIcon";
inline constexpr auto menuBarFacesLeft = "menuBarFacesLeft";
inline constexpr auto previewStack = "previewStack";
inline constexpr auto hidesDesktopIcons = "hidesDesktopIcons";
inline constexpr auto showFaceGuide = "showFaceGuide";
inline constexpr auto silencesDuringRecording = "silencesDuringRecording";
inline constexpr auto menuBarAnimates = "menuBarAnimates";
inline constexpr auto onClose = "onClose";
inline constexpr auto notesShownFor = "notesShownFor";
inline constexpr auto navigationPlacement = "navigationPlacement";
inline constexpr auto galleryLayout = "galleryLayout";
inline constexpr auto restoreLastTab = "restoreLastTab";
inline constexpr auto lastTab = "lastTab";
inline constexpr auto screenshotsGoToPhotos = "screenshotsGoToPhotos";
inline constexpr auto screenshotCopiesToClipboard = "screenshotCopiesToClipboard";
inline constexpr auto freezesScreenForRegion = "freezesScreenForRegion";
inline constexpr auto previewCorner = "previewCorner";
inline constexpr auto previewSeconds = "previewSeconds";
inline constexpr auto screenshotDirectoryPath = "screenshotDirectoryPath";
inline constexpr auto recordingDirectoryPath = "recordingDirectoryPath";
// The folder the gallery last exported into.
inline constexpr auto exportDirectoryPath = "exportDirectoryPath";
inline constexpr auto migratedFromContainer = "migratedFromContainer";
// The camera the user prefers, kept by the capture core.
inline constexpr auto preferredCameraID = "preferredCameraID";
inline constexpr auto cameraSource = "cameraSource";
// Where the web pages of the menus live.
inline constexpr auto productWebsite = "productWebsite";
inline constexpr auto sourceRepository = "sourceRepository";
// The application icon chosen in the settings or the introduction.
inline constexpr auto selectedIcon = "selectedIcon";
// Whether the system-wide shortcuts are installed. Each shortcut's own
// combination lies under "hotkey.<action>.key" and "hotkey.<action>.modifiers".
inline constexpr auto hotkeysEnabled = "hotkeysEnabled";
// The release check: whether it runs on its own, the version the user
// skipped, the version last offered, when the last check started (seconds
// since 1970), the version whose notes were shown last, and the feed asked.
inline constexpr auto checkForUpdates = "checkForUpdates";
inline constexpr auto skippedVersion = "skippedVersion";
inline constexpr auto offeredVersion = "offeredVersion";
inline constexpr auto lastUpdateCheck = "lastUpdateCheck";
inline constexpr auto lastSeenVersion = "lastSeenVersion";
inline constexpr auto releaseFeed = "releaseFeed";
}  // namespace PreferenceKeys

// The settings store: a typed view of the user's settings file
// ($XDG_CONFIG_HOME/renholt/tamsel.json, located when the store is made).
// Every read goes to the file's values; a value of the wrong type reads as
// the default; writes are stored at once and are not validated. Each setting
// announces itself by its own `<property>Changed` signal, carrying the value
// now read, when a write through this store changes that value; writing the
// value it reads already announces nothing. The application makes one store
// and hands it to whoever needs it, so every write is heard: a second store
// of the same file reads the same values but hears nothing of the first's
// writes.
class AppPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasOnboarded READ hasOnboarded WRITE setHasOnboarded NOTIFY hasOnboardedChanged)
    Q_PROPERTY(QString heardFrom READ heardFrom WRITE setHeardFrom NOTIFY heardFromChanged)
    Q_PROPERTY(DeleteScope deleteScope READ deleteScope WRITE setDeleteScope NOTIFY deleteScopeChanged)
    Q_PROPERTY(qint64 burstLimitRaw READ burstLimitRaw WRITE setBurstLimitRaw NOTIFY burstLimitRawChanged)
    Q_PROPERTY(Backdrop backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)
    Q_PROPERTY(RunnerTint runnerTint READ runnerTint WRITE setRunnerTint NOTIFY runnerTintChanged)
    Q_PROPERTY(QString runnerColour READ runnerColour WRITE setRunnerColour NOTIFY runnerColourChanged)
    Q_PROPERTY(bool pinnedHoverBlur READ pinnedHoverBlur WRITE setPinnedHoverBlur NOTIFY pinnedHoverBlurChanged)
    Q_PROPERTY(AccentChoice accentChoice READ accentChoice WRITE setAccentChoice NOTIFY accentChoiceChanged)
    Q_PROPERTY(QString accentCustom READ accentCustom WRITE setAccentCustom NOTIFY accentCustomChanged)
    Q_PROPERTY(Appearance appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(bool menuBarEnabled READ menuBarEnabled WRITE setMenuBarEnabled NOTIFY menuBarEnabledChanged)
    Q_PROPERTY(bool menuBarOnly READ menuBarOnly WRITE setMenuBarOnly NOTIFY menuBarOnlyChanged)
    Q_PROPERTY(MenuBarIcon menuBarIcon READ menuBarIcon WRITE setMenuBarIcon NOTIFY menuBarIconChanged)
    Q_PROPERTY(bool menuBarFacesLeft READ menuBarFacesLeft WRITE setMenuBarFacesLeft
                   NOTIFY menuBarFacesLeftChanged)
    Q_PROPERTY(PreviewStack previewStack READ previewStack WRITE setPreviewStack NOTIFY previewStackChanged)
    Q_PROPERTY(bool hidesDesktopIcons READ hidesDesktopIcons WRITE setHidesDesktopIcons
                   NOTIFY hidesDesktopIconsChanged)
    Q_PROPERTY(bool silencesDuringRecording READ silencesDuringRecording WRITE setSilencesDuringRecording
                   NOTIFY silencesDuringRecordingChanged)
    Q_PROPERTY(bool menuBarAnimates READ menuBarAnimates WRITE setMenuBarAnimates NOTIFY menuBarAnimatesChanged)
    Q_PROPERTY(OnClose onClose READ onClose WRITE setOnClose NOTIFY onCloseChanged)
    Q_PROPERTY(QString notesShownFor READ notesShownFor WRITE setNotesShownFor NOTIFY notesShownForChanged)
    // Read-only as properties: the stored value may name no choice, which is
    // never written.
    Q_PROPERTY(std::optional<NavigationPlacement> navigationPlacement READ navigationPlacement
                   NOTIFY navigationPlacementChanged)
    Q_PROPERTY(std::optional<GalleryLayout> galleryLayout READ galleryLayout NOTIFY galleryLayoutChanged)
    Q_PROPERTY(bool restoreLastTab READ restoreLastTab WRITE setRestoreLastTab NOTIFY restoreLastTabChanged)
    Q_PROPERTY(NavTab lastTab READ lastTab WRITE setLastTab NOTIFY lastTabChanged)
    Q_PROPERTY(bool screenshotsGoToPhotos READ screenshotsGoToPhotos WRITE setScreenshotsGoToPhotos
                   NOTIFY screenshotsGoToPhotosChanged)
    Q_PROPERTY(bool screenshotCopiesToClipboard READ screenshotCopiesToClipboard WRITE
                   setScreenshotCopiesToClipboard NOTIFY screenshotCopiesToClipboardChanged)
    Q_PROPERTY(bool freezesScreenForRegion READ freezesScreenForRegion WRITE setFreezesScreenForRegion
                   NOTIFY freezesScreenForRegionChanged)
    Q_PROPERTY(PreviewCorner previewCorner READ previewCorner WRITE setPreviewCorner NOTIFY previewCornerChanged)
    Q_PROPERTY(double previewSeconds READ previewSeconds WRITE setPreviewSeconds NOTIFY previewSecondsChanged)
    Q_PROPERTY(QString screenshotPath READ screenshotPath WRITE setScreenshotPath NOTIFY screenshotPathChanged)
    Q_PROPERTY(QString recordingPath READ recordingPath WRITE setRecordingPath NOTIFY recordingPathChanged)
    Q_PROPERTY(QString exportPath READ exportPath WRITE setExportPath NOTIFY exportPathChanged)
    Q_PROPERTY(QString preferredCameraID READ preferredCameraID WRITE setPreferredCameraID
                   NOTIFY preferredCameraIDChanged)
    Q_PROPERTY(CameraSource cameraSource READ cameraSource WRITE setCameraSource NOTIFY cameraSourceChanged)
    Q_PROPERTY(QString productWebsite READ productWebsite WRITE setProductWebsite NOTIFY productWebsiteChanged)
    Q_PROPERTY(QString sourceRepository READ sourceRepository WRITE setSourceRepository
                   NOTIFY sourceRepositoryChanged)
    Q_PROPERTY(AppIcon selectedIcon READ selectedIcon WRITE setSelectedIcon NOTIFY selectedIconChanged)
    Q_PROPERTY(bool hotkeysEnabled READ hotkeysEnabled WRITE setHotkeysEnabled NOTIFY hotkeysEnabledChanged)
    Q_PROPERTY(bool checkForUpdates READ checkForUpdates WRITE setCheckForUpdates NOTIFY checkForUpdatesChanged)
    Q_PROPERTY(QString skippedVersion READ skippedVersion WRITE setSkippedVersion NOTIFY skippedVersionChanged)
    Q_PROPERTY(QString offeredVersion READ offeredVersion WRITE setOfferedVersion NOTIFY offeredVersionChanged)
    Q_PROPERTY(double lastUpdateCheck READ lastUpdateCheck WRITE setLastUpdateCheck NOTIFY lastUpdateCheckChanged)
    Q_PROPERTY(std::optional<QString> lastSeenVersion READ lastSeenVersion NOTIFY lastSeenVersionChanged)
    Q_PROPERTY(QString releaseFeed READ releaseFeed WRITE setReleaseFeed NOTIFY releaseFeedChanged)
    // Derived from the chosen paths and from which folders exist; a change of
    // a chosen path is announced by screenshotPathChanged and recordingPathChanged.
    Q_PROPERTY(QString screenshotDirectory READ screenshotDirectory)
    Q_PROPERTY(QString recordingDirectory READ recordingDirectory)

public:
    using MenuBarIcon = ::MenuBarIcon;
    using OnClose = ::OnClose;
    using PreviewStack = ::PreviewStack;
    using PreviewCorner = ::PreviewCorner;
    using DeleteScope = ::DeleteScope;
    using NavigationPlacement = ::NavigationPlacement;
    using GalleryLayout = ::GalleryLayout;
    using Backdrop = ::Backdrop;
    using NavTab = ::NavTab;
    using CameraSource = ::CameraSource;
    using RunnerTint = ::RunnerTint;
    using AccentChoice = ::AccentChoice;
    using Appearance = ::Appearance;
    using AppIcon = ::AppIcon;

    // The desktop's own light or dark preference, asked whenever the panels
    // follow it.
    using DesktopScheme = std::function<ColorScheme()>;

    // Opens the settings file of the current $XDG_CONFIG_HOME; reads and
    // writes nothing. `desktopScheme` decides the panels' scheme while the
    // appearance follows the system; whoever watches the desktop calls
    // desktopSchemeChanged() when its answer may have changed.
    explicit AppPreferences(DesktopScheme desktopScheme, QObject* parent = nullptr);

    // $XDG_CONFIG_HOME/renholt/tamsel.json, as the environment says now.
    static QString settingsFilePath();
    // The settings file of the earlier sandboxed (Flatpak) build.
    static QString containerSettingsFilePath();

    // One-time import of the sandboxed build's settings: at most once per
    // user, whether or not it succeeds; a key that has a value keeps it.
    static void migrateFromContainer();
    // Replaces a retired runner glyph name by its successor and direction.
    void migrateMenuBarIcon();

    bool hasOnboarded() const;
    void setHasOnboarded(bool value);
    // Where the user heard of Orlune ("" when not told); emptied when the
    // introduction is asked for again.
    QString heardFrom() const;
    void setHeardFrom(const QString& value);
    // Each choice reads as its default when the stored text names none.
    DeleteScope deleteScope() const;
    void setDeleteScope(DeleteScope value);
    qint64 burstLimitRaw() const;
    void setBurstLimitRaw(qint64 value);
    Backdrop backdrop() const;
    void setBackdrop(Backdrop value);
    RunnerTint runnerTint() const;
    void setRunnerTint(RunnerTint value);
    QString runnerColour() const;
    void setRunnerColour(const QString& value);
    bool pinnedHoverBlur() const;
    void setPinnedHoverBlur(bool value);
    AccentChoice accentChoice() const;
    void setAccentChoice(AccentChoice value);
    QString accentCustom() const;
    void setAccentCustom(const QString& value);
    Appearance appearance() const;
    void setAppearance(Appearance value);
    // The choices as the pickers light them: the one the stored text names,
    // none when it names none (a hand edit, another build), while the getters
    // above read the default then, which is what the window draws. Nothing
    // stored, or a value that is not text, is the default here too. Writing
    // a choice over a text that named none is announced by the setting's
    // signal, though what it reads may stay the same.
    std::optional<Appearance> storedAppearance() const;
    std::optional<Backdrop> storedBackdrop() const;
    std::optional<AccentChoice> storedAccentChoice() const;
    std::optional<RunnerTint> storedRunnerTint() const;
    std::optional<AppIcon> storedSelectedIcon() const;
    bool menuBarEnabled() const;
    void setMenuBarEnabled(bool value);
    bool menuBarOnly() const;
    void setMenuBarOnly(bool value);
    MenuBarIcon menuBarIcon() const;
    void setMenuBarIcon(MenuBarIcon value);
    bool menuBarFacesLeft() const;
    void setMenuBarFacesLeft(bool value);
    PreviewStack previewStack() const;
    void setPreviewStack(PreviewStack value);
    bool hidesDesktopIcons() const;
    void setHidesDesktopIcons(bool value);
    // The camera's face guide, kept across launches ("showFaceGuide", false).
    bool showFaceGuide() const;
    void setShowFaceGuide(bool value);
    bool silencesDuringRecording() const;
    void setSilencesDuringRecording(bool value);
    bool menuBarAnimates() const;
    void setMenuBarAnimates(bool value);
    OnClose onClose() const;
    void setOnClose(OnClose value);
    QString notesShownFor() const;
    void setNotesShownFor(const QString& value);
    // Where the tabs sit: the top unless stored; none when the stored value
    // names no placement (the window then keeps its bar at the top and the
    // settings light no choice).
    std::optional<NavigationPlacement> navigationPlacement() const;
    void setNavigationPlacement(NavigationPlacement value);
    // How the gallery lays out its captures: the grid unless stored; none
    // when the stored value names no layout (the gallery then shows a list
    // and lights neither).
    std::optional<GalleryLayout> galleryLayout() const;
    void setGalleryLayout(GalleryLayout value);
    bool restoreLastTab() const;
    void setRestoreLastTab(bool value);
    // The tab shown last (the camera's unless stored).
    NavTab lastTab() const;
    void setLastTab(NavTab value);
    bool screenshotsGoToPhotos() const;
    void setScreenshotsGoToPhotos(bool value);
    bool screenshotCopiesToClipboard() const;
    void setScreenshotCopiesToClipboard(bool value);
    bool freezesScreenForRegion() const;
    void setFreezesScreenForRegion(bool value);
    PreviewCorner previewCorner() const;
    void setPreviewCorner(PreviewCorner value);
    double previewSeconds() const;
    void setPreviewSeconds(double value);
    QString screenshotPath() const;
    void setScreenshotPath(const QString& value);
    QString recordingPath() const;
    void setRecordingPath(const QString& value);
    // The folder the last export went to; empty before the first.
    QString exportPath() const;
    void setExportPath(const QString& value);

    // The camera the capture core prefers: a device id ("" = none) and the
    // kind of camera (the computer's own unless stored).
    QString preferredCameraID() const;
    void setPreferredCameraID(const QString& value);
    CameraSource cameraSource() const;
    void setCameraSource(CameraSource value);

    // Base addresses of the product web site and of the public source
    // repository, whose pages the menus open.
    QString productWebsite() const;
    void setProductWebsite(const QString& value);
    QString sourceRepository() const;
    void setSourceRepository(const QString& value);

    // The chosen application icon (the installed one unless stored).
    AppIcon selectedIcon() const;
    void setSelectedIcon(AppIcon value);
    // Whether the system-wide shortcuts are installed (default true).
    bool hotkeysEnabled() const;
    void setHotkeysEnabled(bool value);
    // A system-wide shortcut's stored combination, "hotkey.<action>.key" and
    // ".modifiers" (read through storedValue()): both written, or both removed.
    // Announced by hotkeyBindingChanged when the stored entries change.
    void setHotkeyBinding(const QString& action, qint64 keyCode, qint64 modifiers);
    void removeHotkeyBinding(const QString& action);

    // Whether releases are looked for on their own (default true).
    bool checkForUpdates() const;
    void setCheckForUpdates(bool value);
    // The release the user chose to skip ("" when none).
    QString skippedVersion() const;
    void setSkippedVersion(const QString& value);
    // The release last offered in the window ("" when none).
    QString offeredVersion() const;
    void setOfferedVersion(const QString& value);
    // When the last release check started, in seconds since 1970 (0: never).
    double lastUpdateCheck() const;
    void setLastUpdateCheck(double value);
    // The version whose release notes were read last; none until the first
    // time they were.
    std::optional<QString> lastSeenVersion() const;
    void setLastSeenVersion(const QString& value);
    // The base address of the release feed (default the project's repository
    // on GitHub's interface).
    QString releaseFeed() const;
    void setReleaseFeed(const QString& value);

    // The folders screenshots and recordings go to, from the chosen paths
    // (CaptureFolders says how).
    QString screenshotDirectory() const;
    QString recordingDirectory() const;
    // The scheme of floating panels: the appearance when it is light or
    // dark, else the desktop's.
    ColorScheme panelColorScheme() const;

    // The raw value stored under a key; invalid when there is none.
    QVariant storedValue(const QString& key) const;

public Q_SLOTS:
    // Asks the desktop's scheme again and announces the panels' scheme when
    // it moved while the appearance follows the desktop.
    void desktopSchemeChanged();

Q_SIGNALS:
    void hasOnboardedChanged(bool hasOnboarded);
    void heardFromChanged(const QString& heardFrom);
    void deleteScopeChanged(DeleteScope deleteScope);
    void burstLimitRawChanged(qint64 burstLimitRaw);
    void backdropChanged(Backdrop backdrop);
    void runnerTintChanged(RunnerTint runnerTint);
    void runnerColourChanged(const QString& runnerColour);
    void pinnedHoverBlurChanged(bool pinnedHoverBlur);
    void accentChoiceChanged(AccentChoice accentChoice);
    void accentCustomChanged(const QString& accentCustom);
    void appearanceChanged(Appearance appearance);
    void menuBarEnabledChanged(bool menuBarEnabled);
    void menuBarOnlyChanged(bool menuBarOnly);
    void menuBarIconChanged(MenuBarIcon menuBarIcon);
    void menuBarFacesLeftChanged(bool menuBarFacesLeft);
    void previewStackChanged(PreviewStack previewStack);
    void hidesDesktopIconsChanged(bool hidesDesktopIcons);
    void showFaceGuideChanged(bool showFaceGuide);
    void silencesDuringRecordingChanged(bool silencesDuringRecording);
    void menuBarAnimatesChanged(bool menuBarAnimates);
    void onCloseChanged(OnClose onClose);
    void notesShownForChanged(const QString& notesShownFor);
    void navigationPlacementChanged(std::optional<NavigationPlacement> navigationPlacement);
    void galleryLayoutChanged(std::optional<GalleryLayout> galleryLayout);
    void restoreLastTabChanged(bool restoreLastTab);
    void lastTabChanged(NavTab lastTab);
    void screenshotsGoToPhotosChanged(bool screenshotsGoToPhotos);
    void screenshotCopiesToClipboardChanged(bool screenshotCopiesToClipboard);
    void freezesScreenForRegionChanged(bool freezesScreenForRegion);
    void previewCornerChanged(PreviewCorner previewCorner);
    void previewSecondsChanged(double previewSeconds);
    void screenshotPathChanged(const QString& screenshotPath);
    void recordingPathChanged(const QString& recordingPath);
    void exportPathChanged(const QString& exportPath);
    void preferredCameraIDChanged(const QString& preferredCameraID);
    void cameraSourceChanged(CameraSource cameraSource);
    void productWebsiteChanged(const QString& productWebsite);
    void sourceRepositoryChanged(const QString& sourceRepository);
    void selectedIconChanged(AppIcon selectedIcon);
    void hotkeysEnabledChanged(bool hotkeysEnabled);
    void hotkeyBindingChanged(const QString& action);
    void checkForUpdatesChanged(bool checkForUpdates);
    void skippedVersionChanged(const QString& skippedVersion);
    void offeredVersionChanged(const QString& offeredVersion);
    void lastUpdateCheckChanged(double lastUpdateCheck);
    void lastSeenVersionChanged(const std::optional<QString>& lastSeenVersion);
    void releaseFeedChanged(const QString& releaseFeed);
    // The panels' scheme changed: by a write of the appearance, or by the
    // desktop's scheme while the appearance follows it.
    void panelColorSchemeChanged(ColorScheme panelColorScheme);

private:
    bool readBool(const char* key, bool fallback) const;
    QString readText(const char* key, const QString& fallback) const;
    qint64 readInteger(const char* key, qint64 fallback) const;
    double readReal(const char* key, double fallback) const;
    // The choice the stored text names, or `fallback`.
    template <typename Choice, typename FromRaw>
    Choice readChoice(const char* key, Choice fallback, FromRaw fromRaw) const;
    // The choice the stored text names, none when it names none; `fallback`
    // when nothing is stored or the value is not text.
    template <typename Choice, typename FromRaw>
    std::optional<Choice> readStoredChoice(const char* key, Choice fallback, FromRaw fromRaw) const;
    void write(const char* key, const QVariant& value);
    // Writes the value and announces the setting through `changed` when what
    // `read` gives has changed by it.
    template <typename Read, typename Changed>
    void store(const char* key, const QVariant& value, Read read, Changed changed);
    // Writes a choice and announces it through `changed`, with what `read`
    // gives, when the choice `stored` gives has changed by it.
    template <typename Choice, typename Stored, typename Read, typename Changed>
    void storeChoice(const char* key, Choice value, Stored stored, Read read, Changed changed);

    DesktopScheme desktop_;
    ColorScheme desktopScheme_;
    QString filePath_;
    mutable QSettings settings_;
    CaptureFolders folders_;
};
