/*
 * Keeps the application's settings in one JSON file through QSettings and announces changes by
 * signal. Getters read the settings store on each call and check the stored type, so an unusable
 * value reads as a default or, for some choices, as none. Most setters go through store or
 * storeChoice, which read the getter, save, read again and signal a difference; hotkey bindings do
 * their own saving, with two entries per action. Before the file is opened, a link in its place is
 * replaced and unreadable content is set aside. The panels' colour scheme is derived from the
 * appearance setting and the desktop.
 */
#include "core/app_preferences.h"

#include "platform/files/json_settings_format.h"
#include "platform/files/no_replace_move.h"
#include "platform/files/state_file.h"
#include "platform/files/xdg_paths.h"
#include "platform/system/observable_field.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcPreferences, "com.renholt.tamsel.preferences")

namespace {

namespace Keys = PreferenceKeys;

// Takes numbers only: a text such as "20" or a bool gives nothing, although QVariant itself would
// convert them.
std::optional<qint64> asInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong: {
        const qulonglong number = value.toULongLong();
        // A larger unsigned number would turn negative in the cast below, so it is refused
        // instead.
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // JSON has one number type: a whole number written as 20.0 is still 20.
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
        // Up to 2^53 a double holds each whole number exactly; beyond it neighbours merge, so the
        // number read might not be the one written. The bound also keeps the cast below within
        // range.
        if (std::fabs(number) > 9007199254740992.0) return std::nullopt;
        return static_cast<qint64>(number);
    }
    default: return std::nullopt;
    }
}

// Accepts whole numbers as well, so 6 and 6.0 in the file read alike. An infinite value or NaN
// passes through here; readInteger and readReal sort those out.
std::optional<double> asReal(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    default: break;
    }
    // Very large integers may be rounded by this conversion, which is why readInteger goes back to
    // asInteger for keys without an offered range.
    if (const std::optional<qint64> integer = asInteger(value)) return static_cast<double>(*integer);
    return std::nullopt;
}

QString key(const char* name) { return QString::fromLatin1(name); }

// The defaults of the choices a picker can show with none lit: what is read,
// and drawn, while the stored text names none.
constexpr Backdrop kDefaultBackdrop = Backdrop::plain;
constexpr RunnerTint kDefaultRunnerTint = RunnerTint::system;
constexpr AccentChoice kDefaultAccentChoice = AccentChoice::orlune;
constexpr Appearance kDefaultAppearance = Appearance::system;
constexpr AppIcon kDefaultIcon = AppIcon::midnight;

// The numbers the settings offer, from the least to the most. A stored
// number outside (an edited file, another build) reads as the nearest one
// offered, so no duration or count beyond what the code was made for gets in.
struct OfferedRange {
    // One of the PreferenceKeys texts. Both ends of the range are themselves offered values.
    const char* key;
    double least;
    double most;
};
constexpr OfferedRange kOfferedRanges[] = {
    {Keys::previewSeconds, 0, 30},  // 0: until dismissed
    {Keys::burstLimit, 10, 120},
};

// Compares the characters, not the pointers, so the caller may pass any copy of the key's text. No
// range means that the stored number is not clamped.
std::optional<OfferedRange> offeredRange(const char* name) {
    for (const OfferedRange& range : kOfferedRanges)
        if (qstrcmp(range.key, name) == 0) return range;
    return std::nullopt;
}

// Why the settings file at `path` cannot be read as settings; nothing when it
// is missing, empty or readable.
std::optional<QString> unreadableReason(const QString& path) {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    const QByteArray content = file.readAll();
    // readAll returns whatever it got when reading fails, so the error is checked before the
    // content is judged; a half-read file would otherwise be reported as bad JSON.
    if (file.error() != QFileDevice::NoError) return file.errorString();
    // A file of nothing but white space holds no choices worth keeping, so it counts as empty and
    // stays where it is.
    if (content.trimmed().isEmpty() || JsonSettingsFormat::parse(content)) return std::nullopt;
    return QStringLiteral("not a JSON object");
}

// The settings store writes through a link in the file's place: the link is
// replaced by a file of our own first (its target left as it was).
QString withLinkReplaced(const QString& path) {
    StateFile::replaceLink(path);
    return path;
}

// A settings file that cannot be read is moved aside, as
// "tamsel.json.unreadable-<unix time>", before anything opens it: the
// settings store would otherwise write over it and every choice in it would
// be lost for good. The application then starts from the defaults.
QString withUnreadableFileKept(const QString& path) {
    // The reason doubles as the verdict: without one the file is left alone. With one, its text
    // goes into the log message.
    const std::optional<QString> reason = unreadableReason(path);
    if (!reason) return path;
    const QFileInfo info(path);
    const QString keptName =
        info.fileName() + QStringLiteral(".unreadable-%1").arg(QDateTime::currentSecsSinceEpoch());
    const auto kept = NoReplaceMove::moveToFreeName(path, info.absolutePath(), keptName);
    if (kept)
        qCWarning(lcPreferences).noquote() << "The settings file could not be read (" + *reason + "); kept it as"
                                           << *kept << "and started from the defaults";
    else
        qCWarning(lcPreferences).noquote() << "The settings file could not be read (" + *reason +
                                                  ") nor set aside:" << kept.error().errorDescription();
    // The path comes back unchanged whatever happened, so the call can be nested in the expression
    // that opens the store.
    return path;
}

}  // namespace

// The members depend on one another: desktopScheme_ calls desktop_, and settings_ opens filePath_.
// C++ initialises them in the order the class declares them, not the order written here, so that
// declaration order must be kept. For the path, the link is replaced first, then the content is
// checked, and only then does QSettings open the file.
AppPreferences::AppPreferences(DesktopScheme desktopScheme, QObject* parent)
    : QObject(parent), desktop_(std::move(desktopScheme)), desktopScheme_(desktop_()),
      filePath_(withUnreadableFileKept(withLinkReplaced(settingsFilePath()))), settings_(filePath_, JsonSettingsFormat::format()) {}

QString AppPreferences::settingsFilePath() { return XdgPaths::configHome() + QStringLiteral("/renholt/tamsel.json"); }

QString AppPreferences::containerSettingsFilePath() {
    return QDir::homePath() + QStringLiteral("/.var/app/com.renholt.tamsel/config/renholt/tamsel.json");
}

// Copies the sandboxed build's settings into the ordinary file, leaving alone what is already set
// there. It opens a QSettings of its own instead of using settings_, so it prepares the path in
// the same way as the constructor does.
void AppPreferences::migrateFromContainer() {
    QSettings settings(withUnreadableFileKept(withLinkReplaced(settingsFilePath())), JsonSettingsFormat::format());
    const QVariant migrated = settings.value(key(Keys::migratedFromContainer));
    // Only a real JSON true counts as done; a missing entry, false or the text "true" lets the
    // import go ahead.
    if (migrated.typeId() == QMetaType::Bool && migrated.toBool()) return;

    // Marked before the import is tried, so that it is tried once per user.
    settings.setValue(key(Keys::migratedFromContainer), true);
    // Brings the mark to disk before the other file is touched, so an import that is cut short is
    // not started again at the next launch.
    settings.sync();

    QFile containerFile(containerSettingsFilePath());
    // No file to import is a normal outcome. The mark is already set, so a file that appears there
    // later is not picked up.
    if (!containerFile.open(QIODevice::ReadOnly)) return;
    const std::optional<QSettings::SettingsMap> imported = JsonSettingsFormat::parse(containerFile.readAll());
    if (!imported) {
        qCInfo(lcPreferences) << "The sandboxed build's settings could not be read; nothing imported";
        return;
    }
    int copied = 0;
    for (auto entry = imported->begin(); entry != imported->end(); ++entry) {
        // What the user has set here wins: with a burst limit of 50 in this file and 80 in the
        // imported one, 50 stays. The migration mark was stored above, so an imported copy of it
        // is passed over too.
        if (settings.contains(entry.key())) continue;
        settings.setValue(entry.key(), entry.value());
        ++copied;
    }
    settings.sync();
    qCInfo(lcPreferences) << "Imported" << copied << "setting(s) of the sandboxed build";
}

// Turns the stored text of a retired icon into a current icon plus the direction it faces. A text
// that names a current icon, or that retiredMenuBarIcon does not know, is left as it is. Going
// through the two setters saves both values and lets them announce the change.
void AppPreferences::migrateMenuBarIcon() {
    const QString stored = readText(Keys::menuBarIcon, QString());
    if (menuBarIconFromRaw(stored)) return;
    const std::optional<RetiredMenuBarIcon> replacement = retiredMenuBarIcon(stored);
    if (!replacement) return;
    setMenuBarIcon(replacement->icon);
    setMenuBarFacesLeft(replacement->facesLeft);
}

// ---- Typed reads and writes ----

QVariant AppPreferences::storedValue(const QString& storedKey) const { return settings_.value(storedKey); }

// Strict about the type: 1 or "true" in an edited file is not taken for a yes but reads as the
// fallback.
bool AppPreferences::readBool(const char* name, bool fallback) const {
    const QVariant value = settings_.value(key(name));
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

// The fallback stands in for a missing entry or one that is not text. A stored empty text is a
// value of its own and is returned as empty.
QString AppPreferences::readText(const char* name, const QString& fallback) const {
    const QVariant value = settings_.value(key(name));
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// Reads a whole number, held to the offered range where the key has one. For the burst limit, 500
// reads as 120, 3 as 10 and 20.0 as 20, while 25.5 gives the fallback. Going through a double
// first lets a number such as 1e30, which no qint64 can hold, still be clamped to 120.
qint64 AppPreferences::readInteger(const char* name, qint64 fallback) const {
    const std::optional<double> stored = asReal(settings_.value(key(name)));
    // A fraction is no count; a whole number too large to hold is one past the range.
    if (!stored || !std::isfinite(*stored) || std::trunc(*stored) != *stored) return fallback;
    const std::optional<OfferedRange> range = offeredRange(name);
    // Without a range there is nothing to clamp to, so the entry is read again as an exact
    // integer; one too large for that gives the fallback.
    if (!range) return asInteger(settings_.value(key(name))).value_or(fallback);
    return static_cast<qint64>(std::llround(std::clamp(*stored, range->least, range->most)));
}

// Unlike readInteger this keeps fractions: a preview time of 2.5 stays 2.5, while 45 is brought
// down to 30 and -1 up to 0. Keys without a range return any finite number as stored.
double AppPreferences::readReal(const char* name, double fallback) const {
    const std::optional<double> stored = asReal(settings_.value(key(name)));
    if (!stored || !std::isfinite(*stored)) return fallback;
    const std::optional<OfferedRange> range = offeredRange(name);
    return range ? std::clamp(*stored, range->least, range->most) : *stored;
}

// For settings that need no "none" state: a missing entry, one of the wrong type and a text that
// names no choice all end up as the fallback.
template <typename Choice, typename FromRaw>
Choice AppPreferences::readChoice(const char* name, Choice fallback, FromRaw fromRaw) const {
    return readStoredChoice(name, fallback, fromRaw).value_or(fallback);
}

// Keeps two cases apart that readChoice merges. A missing entry or one that is not text gives the
// fallback; a text that fromRaw does not know gives nothing, so a picker can show no choice lit.
template <typename Choice, typename FromRaw>
std::optional<Choice> AppPreferences::readStoredChoice(const char* name, Choice fallback, FromRaw fromRaw) const {
    const QVariant value = settings_.value(key(name));
    if (value.typeId() != QMetaType::QString) return fallback;
    return fromRaw(value.toString());
}

// Saves one entry at once instead of leaving it to QSettings' own timing. The link is replaced
// before sync because sync is what writes the file, and the status is checked after it for the
// same reason. A failed save is logged and not reported to the caller.
void AppPreferences::write(const char* name, const QVariant& value) {
    settings_.setValue(key(name), value);
    StateFile::replaceLink(filePath_);  // one put there since
    settings_.sync();
    if (settings_.status() != QSettings::NoError)
        qCWarning(lcPreferences) << "Could not save the setting" << name << "to" << filePath_;
}

// Saves a value and announces the difference between what the getter returned before and after,
// not between the raw entries. With a burst limit of 20, storing 500 writes 500, but setField
// compares 20 with 120, since the getter clamps. The entry is written even when it equals the
// default, which makes the choice explicit in the file.
template <typename Read, typename Changed>
void AppPreferences::store(const char* name, const QVariant& value, Read read, Changed changed) {
    // Compared as read, so that a stored value of the wrong type (read as the
    // default) overwritten by the default announces nothing.
    auto seen = (this->*read)();
    write(name, value);
    setField(this, seen, (this->*read)(), changed);
}

// The variant of store for choices that can read as none. It compares the stored getter's results
// but sends the plain getter's value: if the file names an unknown backdrop, setting plain goes
// from nothing to plain, so the signal is sent with plain. If the entry was missing, the stored
// getter already gave plain, and nothing is sent.
template <typename Choice, typename Stored, typename Read, typename Changed>
void AppPreferences::storeChoice(const char* name, Choice value, Stored stored, Read read, Changed changed) {
    assertMainThread();
    // Compared as the pickers see it: a text that named no choice, replaced
    // by the default's, lights a chip now although the value read stays.
    const auto seen = (this->*stored)();
    write(name, toRaw(value));
    if ((this->*stored)() != seen) Q_EMIT (this->*changed)((this->*read)());
}

void AppPreferences::desktopSchemeChanged() {
    const ColorScheme before = desktopScheme_;
    // Kept up to date even while a fixed appearance is chosen, so that the next call compares with
    // the desktop's latest scheme and not with an old one.
    desktopScheme_ = desktop_();
    if (desktopScheme_ == before) return;
    if (appearance() != Appearance::system) return;  // the panels keep the chosen appearance
    Q_EMIT panelColorSchemeChanged(desktopScheme_);
}

// ---- The settings ----

bool AppPreferences::hasOnboarded() const { return readBool(Keys::hasOnboarded, false); }
void AppPreferences::setHasOnboarded(bool value) {
    store(Keys::hasOnboarded, value, &AppPreferences::hasOnboarded, &AppPreferences::hasOnboardedChanged);
}

QString AppPreferences::heardFrom() const { return readText(Keys::heardFrom, QString()); }
void AppPreferences::setHeardFrom(const QString& value) {
    store(Keys::heardFrom, value, &AppPreferences::heardFrom, &AppPreferences::heardFromChanged);
}

// A text that names no scope reads as orluneOnly here; there is no stored variant that would
// report it as nothing.
DeleteScope AppPreferences::deleteScope() const {
    return readChoice(Keys::deleteScope, DeleteScope::orluneOnly, deleteScopeFromRaw);
}
void AppPreferences::setDeleteScope(DeleteScope value) {
    store(Keys::deleteScope, toRaw(value), &AppPreferences::deleteScope, &AppPreferences::deleteScopeChanged);
}

qint64 AppPreferences::burstLimitRaw() const { return readInteger(Keys::burstLimit, 20); }
// The number is written as given; the range of 10 to 120 is applied on reading. A caller that
// needs the effective limit has to read it back.
void AppPreferences::setBurstLimitRaw(qint64 value) {
    store(Keys::burstLimit, QVariant::fromValue(value), &AppPreferences::burstLimitRaw,
          &AppPreferences::burstLimitRawChanged);
}

// Two getters serve one entry: this one always has a value to draw with, while storedBackdrop
// tells a picker when the text names no backdrop. Runner tint, accent, appearance and icon follow
// the same pattern.
Backdrop AppPreferences::backdrop() const { return storedBackdrop().value_or(kDefaultBackdrop); }
std::optional<Backdrop> AppPreferences::storedBackdrop() const {
    return readStoredChoice(Keys::backdrop, kDefaultBackdrop, backdropFromRaw);
}
void AppPreferences::setBackdrop(Backdrop value) {
    storeChoice(Keys::backdrop, value, &AppPreferences::storedBackdrop, &AppPreferences::backdrop,
                &AppPreferences::backdropChanged);
}

RunnerTint AppPreferences::runnerTint() const { return storedRunnerTint().value_or(kDefaultRunnerTint); }
std::optional<RunnerTint> AppPreferences::storedRunnerTint() const {
    return readStoredChoice(Keys::runnerTint, kDefaultRunnerTint, runnerTintFromRaw);
}
void AppPreferences::setRunnerTint(RunnerTint value) {
    storeChoice(Keys::runnerTint, value, &AppPreferences::storedRunnerTint, &AppPreferences::runnerTint,
                &AppPreferences::runnerTintChanged);
}

// Hex digits without a leading "#". Whatever text is stored is returned as it is, so the reader of
// the colour has to cope with one that does not parse.
QString AppPreferences::runnerColour() const { return readText(Keys::runnerColour, QStringLiteral("FFD629")); }
void AppPreferences::setRunnerColour(const QString& value) {
    store(Keys::runnerColour, value, &AppPreferences::runnerColour, &AppPreferences::runnerColourChanged);
}

bool AppPreferences::pinnedHoverBlur() const { return readBool(Keys::pinnedHoverBlur, false); }
void AppPreferences::setPinnedHoverBlur(bool value) {
    store(Keys::pinnedHoverBlur, value, &AppPreferences::pinnedHoverBlur, &AppPreferences::pinnedHoverBlurChanged);
}

AccentChoice AppPreferences::accentChoice() const { return storedAccentChoice().value_or(kDefaultAccentChoice); }
std::optional<AccentChoice> AppPreferences::storedAccentChoice() const {
    return readStoredChoice(Keys::accentChoice, kDefaultAccentChoice, accentChoiceFromRaw);
}
void AppPreferences::setAccentChoice(AccentChoice value) {
    storeChoice(Keys::accentChoice, value, &AppPreferences::storedAccentChoice, &AppPreferences::accentChoice,
                &AppPreferences::accentChoiceChanged);
}

QString AppPreferences::accentCustom() const { return readText(Keys::accentCustom, QStringLiteral("FFD629")); }
void AppPreferences::setAccentCustom(const QString& value) {
    store(Keys::accentCustom, value, &AppPreferences::accentCustom, &AppPreferences::accentCustomChanged);
}

Appearance AppPreferences::appearance() const { return storedAppearance().value_or(kDefaultAppearance); }
std::optional<Appearance> AppPreferences::storedAppearance() const {
    return readStoredChoice(Keys::appearance, kDefaultAppearance, appearanceFromRaw);
}
void AppPreferences::setAppearance(Appearance value) {
    // Taken before the new appearance is stored, since panelColorScheme reads that very setting;
    // taken afterwards, it could not show a difference.
    ColorScheme panels = panelColorScheme();
    storeChoice(Keys::appearance, value, &AppPreferences::storedAppearance, &AppPreferences::appearance,
                &AppPreferences::appearanceChanged);
    // The panels' scheme may stay the same although the appearance changed: on a dark desktop,
    // going from system to dark compares dark with dark. When it does differ, this comes after
    // appearanceChanged.
    setField(this, panels, panelColorScheme(), &AppPreferences::panelColorSchemeChanged);
}

bool AppPreferences::hotkeysEnabled() const { return readBool(Keys::hotkeysEnabled, true); }
void AppPreferences::setHotkeysEnabled(bool value) {
    store(Keys::hotkeysEnabled, value, &AppPreferences::hotkeysEnabled, &AppPreferences::hotkeysEnabledChanged);
}

namespace {
// Builds the entry's name, so the action "copy" with the field "key" gives "hotkey.copy.key". Both
// parts are filled in by one arg call, so a "%2" inside the action's name would not be replaced.
QString hotkeyEntry(const QString& action, const char* field) {
    return QStringLiteral("hotkey.%1.%2").arg(action, QLatin1String(field));
}
}  // namespace

// Stores the key code and the modifiers as two entries with one sync, and compares them as a pair,
// so observers hear of the shortcut as a whole once both parts are in place.
void AppPreferences::setHotkeyBinding(const QString& action, qint64 keyCode, qint64 modifiers) {
    const QString keyEntry = hotkeyEntry(action, "key");
    const QString modifiersEntry = hotkeyEntry(action, "modifiers");
    // The raw entries are compared here, without a typed getter in between; a binding that was
    // never stored shows up as an invalid QVariant and so differs from the numbers written below.
    const QVariant keyBefore = settings_.value(keyEntry);
    const QVariant modifiersBefore = settings_.value(modifiersEntry);
    settings_.setValue(keyEntry, QVariant::fromValue(keyCode));
    settings_.setValue(modifiersEntry, QVariant::fromValue(modifiers));
    StateFile::replaceLink(filePath_);  // one put there since
    settings_.sync();
    if (settings_.status() != QSettings::NoError)
        qCWarning(lcPreferences) << "Could not save the shortcut" << action << "to" << filePath_;
    std::pair stored{keyBefore, modifiersBefore};
    setEntry(this, action, stored, std::pair{settings_.value(keyEntry), settings_.value(modifiersEntry)},
             &AppPreferences::hotkeyBindingChanged);
}

void AppPreferences::removeHotkeyBinding(const QString& action) {
    const QString keyEntry = hotkeyEntry(action, "key");
    const QString modifiersEntry = hotkeyEntry(action, "modifiers");
    // Asked before the entries go, as nothing could be told afterwards. One half of a binding is
    // enough to count, and removing a binding that was not there announces nothing.
    const bool had = settings_.contains(keyEntry) || settings_.contains(modifiersEntry);
    settings_.remove(keyEntry);
    settings_.remove(modifiersEntry);
    StateFile::replaceLink(filePath_);  // one put there since
    settings_.sync();
    if (settings_.status() != QSettings::NoError)
        qCWarning(lcPreferences) << "Could not remove the shortcut" << action << "from" << filePath_;
    if (had) Q_EMIT hotkeyBindingChanged(action);
}

bool AppPreferences::menuBarEnabled() const { return readBool(Keys::menuBarEnabled, true); }
void AppPreferences::setMenuBarEnabled(bool value) {
    store(Keys::menuBarEnabled, value, &AppPreferences::menuBarEnabled, &AppPreferences::menuBarEnabledChanged);
}

bool AppPreferences::menuBarOnly() const { return readBool(Keys::menuBarOnly, false); }
void AppPreferences::setMenuBarOnly(bool value) {
    store(Keys::menuBarOnly, value, &AppPreferences::menuBarOnly, &AppPreferences::menuBarOnlyChanged);
}

// The text of a retired icon reads as tamsel until migrateMenuBarIcon has replaced it, so the
// migration has to look at the raw text and not at this getter.
MenuBarIcon AppPreferences::menuBarIcon() const {
    return readChoice(Keys::menuBarIcon, MenuBarIcon::tamsel, menuBarIconFromRaw);
}
void AppPreferences::setMenuBarIcon(MenuBarIcon value) {
    store(Keys::menuBarIcon, toRaw(value), &AppPreferences::menuBarIcon, &AppPreferences::menuBarIconChanged);
}

bool AppPreferences::menuBarFacesLeft() const { return readBool(Keys::menuBarFacesLeft, false); }
void AppPreferences::setMenuBarFacesLeft(bool value) {
    store(Keys::menuBarFacesLeft, value, &AppPreferences::menuBarFacesLeft, &AppPreferences::menuBarFacesLeftChanged);
}

PreviewStack AppPreferences::previewStack() const {
    return readChoice(Keys::previewStack, PreviewStack::fanned, previewStackFromRaw);
}
void AppPreferences::setPreviewStack(PreviewStack value) {
    store(Keys::previewStack, toRaw(value), &AppPreferences::previewStack, &AppPreferences::previewStackChanged);
}

bool AppPreferences::hidesDesktopIcons() const { return readBool(Keys::hidesDesktopIcons, false); }
void AppPreferences::setHidesDesktopIcons(bool value) {
    store(Keys::hidesDesktopIcons, value, &AppPreferences::hidesDesktopIcons,
          &AppPreferences::hidesDesktopIconsChanged);
}

bool AppPreferences::showFaceGuide() const { return readBool(Keys::showFaceGuide, false); }
void AppPreferences::setShowFaceGuide(bool value) {
    store(Keys::showFaceGuide, value, &AppPreferences::showFaceGuide, &AppPreferences::showFaceGuideChanged);
}

bool AppPreferences::silencesDuringRecording() const { return readBool(Keys::silencesDuringRecording, false); }
void AppPreferences::setSilencesDuringRecording(bool value) {
    store(Keys::silencesDuringRecording, value, &AppPreferences::silencesDuringRecording,
          &AppPreferences::silencesDuringRecordingChanged);
}

bool AppPreferences::menuBarAnimates() const { return readBool(Keys::menuBarAnimates, false); }
void AppPreferences::setMenuBarAnimates(bool value) {
    store(Keys::menuBarAnimates, value, &AppPreferences::menuBarAnimates, &AppPreferences::menuBarAnimatesChanged);
}

OnClose AppPreferences::onClose() const { return readChoice(Keys::onClose, OnClose::menuBar, onCloseFromRaw); }
void AppPreferences::setOnClose(OnClose value) {
    store(Keys::onClose, toRaw(value), &AppPreferences::onClose, &AppPreferences::onCloseChanged);
}

QString AppPreferences::notesShownFor() const { return readText(Keys::notesShownFor, QString()); }
void AppPreferences::setNotesShownFor(const QString& value) {
    store(Keys::notesShownFor, value, &AppPreferences::notesShownFor, &AppPreferences::notesShownForChanged);
}

// Gives top when the entry is missing or is not text, and nothing when a text names no placement.
// The caller has to handle that last case.
std::optional<NavigationPlacement> AppPreferences::navigationPlacement() const {
    return navigationPlacementFromRaw(readText(Keys::navigationPlacement, toRaw(NavigationPlacement::top)));
}
void AppPreferences::setNavigationPlacement(NavigationPlacement value) {
    // As the getter is optional, store compares optionals: replacing an unknown text by top is a
    // step from nothing to top and counts as a change.
    store(Keys::navigationPlacement, toRaw(value), &AppPreferences::navigationPlacement,
          &AppPreferences::navigationPlacementChanged);
}

// Works like navigationPlacement, with grid in place of top.
std::optional<GalleryLayout> AppPreferences::galleryLayout() const {
    return galleryLayoutFromRaw(readText(Keys::galleryLayout, toRaw(GalleryLayout::grid)));
}
void AppPreferences::setGalleryLayout(GalleryLayout value) {
    store(Keys::galleryLayout, toRaw(value), &AppPreferences::galleryLayout, &AppPreferences::galleryLayoutChanged);
}

bool AppPreferences::restoreLastTab() const { return readBool(Keys::restoreLastTab, true); }
void AppPreferences::setRestoreLastTab(bool value) {
    store(Keys::restoreLastTab, value, &AppPreferences::restoreLastTab, &AppPreferences::restoreLastTabChanged);
}

// Returned whether or not restoreLastTab is on; that switch is not consulted here, so whoever
// opens the first tab has to check it.
NavTab AppPreferences::lastTab() const { return readChoice(Keys::lastTab, NavTab::camera, navTabFromRaw); }
void AppPreferences::setLastTab(NavTab value) {
    store(Keys::lastTab, toRaw(value), &AppPreferences::lastTab, &AppPreferences::lastTabChanged);
}

bool AppPreferences::screenshotsGoToPhotos() const { return readBool(Keys::screenshotsGoToPhotos, false); }
void AppPreferences::setScreenshotsGoToPhotos(bool value) {
    store(Keys::screenshotsGoToPhotos, value, &AppPreferences::screenshotsGoToPhotos,
          &AppPreferences::screenshotsGoToPhotosChanged);
}

bool AppPreferences::screenshotCopiesToClipboard() const {
    return readBool(Keys::screenshotCopiesToClipboard, false);
}
void AppPreferences::setScreenshotCopiesToClipboard(bool value) {
    store(Keys::screenshotCopiesToClipboard, value, &AppPreferences::screenshotCopiesToClipboard,
          &AppPreferences::screenshotCopiesToClipboardChanged);
}

bool AppPreferences::freezesScreenForRegion() const { return readBool(Keys::freezesScreenForRegion, true); }
void AppPreferences::setFreezesScreenForRegion(bool value) {
    store(Keys::freezesScreenForRegion, value, &AppPreferences::freezesScreenForRegion,
          &AppPreferences::freezesScreenForRegionChanged);
}

PreviewCorner AppPreferences::previewCorner() const {
    return readChoice(Keys::previewCorner, PreviewCorner::bottomRight, previewCornerFromRaw);
}
void AppPreferences::setPreviewCorner(PreviewCorner value) {
    store(Keys::previewCorner, toRaw(value), &AppPreferences::previewCorner, &AppPreferences::previewCornerChanged);
}

// Six seconds when nothing usable is stored. Since 0 means that the preview stays until dismissed,
// it must not be treated as "no time at all" or as a missing value.
double AppPreferences::previewSeconds() const { return readReal(Keys::previewSeconds, 6.0); }
void AppPreferences::setPreviewSeconds(double value) {
    store(Keys::previewSeconds, value, &AppPreferences::previewSeconds, &AppPreferences::previewSecondsChanged);
}

QString AppPreferences::exportPath() const { return readText(Keys::exportDirectoryPath, QString()); }
void AppPreferences::setExportPath(const QString& value) {
    store(Keys::exportDirectoryPath, value, &AppPreferences::exportPath, &AppPreferences::exportPathChanged);
}

// The path as stored, empty when none was chosen. The folder to save into comes from
// screenshotDirectory, which passes this text through folders_; recordingPath and
// recordingDirectory are paired in the same way.
QString AppPreferences::screenshotPath() const { return readText(Keys::screenshotDirectoryPath, QString()); }
void AppPreferences::setScreenshotPath(const QString& value) {
    store(Keys::screenshotDirectoryPath, value, &AppPreferences::screenshotPath,
          &AppPreferences::screenshotPathChanged);
}

QString AppPreferences::recordingPath() const { return readText(Keys::recordingDirectoryPath, QString()); }
void AppPreferences::setRecordingPath(const QString& value) {
    store(Keys::recordingDirectoryPath, value, &AppPreferences::recordingPath, &AppPreferences::recordingPathChanged);
}

QString AppPreferences::preferredCameraID() const { return readText(Keys::preferredCameraID, QString()); }
void AppPreferences::setPreferredCameraID(const QString& value) {
    store(Keys::preferredCameraID, value, &AppPreferences::preferredCameraID,
          &AppPreferences::preferredCameraIDChanged);
}

CameraSource AppPreferences::cameraSource() const {
    return readChoice(Keys::cameraSource, CameraSource::mac, cameraSourceFromRaw);
}
void AppPreferences::setCameraSource(CameraSource value) {
    store(Keys::cameraSource, toRaw(value), &AppPreferences::cameraSource, &AppPreferences::cameraSourceChanged);
}

// The built-in address applies only while no text is stored; a stored empty text comes back empty.
QString AppPreferences::productWebsite() const {
    return readText(Keys::productWebsite, QStringLiteral("https://tamsel.renholt.com"));
}
void AppPreferences::setProductWebsite(const QString& value) {
    store(Keys::productWebsite, value, &AppPreferences::productWebsite, &AppPreferences::productWebsiteChanged);
}

QString AppPreferences::sourceRepository() const {
    return readText(Keys::sourceRepository, QStringLiteral("https://github.com/renholt/tamsel"));
}
void AppPreferences::setSourceRepository(const QString& value) {
    store(Keys::sourceRepository, value, &AppPreferences::sourceRepository, &AppPreferences::sourceRepositoryChanged);
}

// Falls back to midnight both for a missing entry and for a text that names no icon;
// storedSelectedIcon tells the two apart.
AppIcon AppPreferences::selectedIcon() const { return storedSelectedIcon().value_or(kDefaultIcon); }
std::optional<AppIcon> AppPreferences::storedSelectedIcon() const {
    return readStoredChoice(Keys::selectedIcon, kDefaultIcon, appIconFromRaw);
}
void AppPreferences::setSelectedIcon(AppIcon value) {
    storeChoice(Keys::selectedIcon, value, &AppPreferences::storedSelectedIcon, &AppPreferences::selectedIcon,
                &AppPreferences::selectedIconChanged);
}

bool AppPreferences::checkForUpdates() const { return readBool(Keys::checkForUpdates, true); }
void AppPreferences::setCheckForUpdates(bool value) {
    store(Keys::checkForUpdates, value, &AppPreferences::checkForUpdates, &AppPreferences::checkForUpdatesChanged);
}

QString AppPreferences::skippedVersion() const { return readText(Keys::skippedVersion, QString()); }
void AppPreferences::setSkippedVersion(const QString& value) {
    store(Keys::skippedVersion, value, &AppPreferences::skippedVersion, &AppPreferences::skippedVersionChanged);
}

QString AppPreferences::offeredVersion() const { return readText(Keys::offeredVersion, QString()); }
void AppPreferences::setOfferedVersion(const QString& value) {
    store(Keys::offeredVersion, value, &AppPreferences::offeredVersion, &AppPreferences::offeredVersionChanged);
}

// Reads 0.0 while nothing is stored. The key has no offered range, so any finite number, a
// negative one included, is returned unclamped.
double AppPreferences::lastUpdateCheck() const { return readReal(Keys::lastUpdateCheck, 0.0); }
void AppPreferences::setLastUpdateCheck(double value) {
    store(Keys::lastUpdateCheck, value, &AppPreferences::lastUpdateCheck, &AppPreferences::lastUpdateCheckChanged);
}

// Does without readText so that "never stored" stays distinct from a stored empty text: the first
// gives nothing, the second an empty string. Storing an empty text for the first time is therefore
// a change too.
std::optional<QString> AppPreferences::lastSeenVersion() const {
    const QVariant value = settings_.value(key(Keys::lastSeenVersion));
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}
void AppPreferences::setLastSeenVersion(const QString& value) {
    store(Keys::lastSeenVersion, value, &AppPreferences::lastSeenVersion, &AppPreferences::lastSeenVersionChanged);
}

QString AppPreferences::releaseFeed() const {
    return readText(Keys::releaseFeed, QStringLiteral("https://api.github.com/repos/renholt/tamsel"));
}
void AppPreferences::setReleaseFeed(const QString& value) {
    store(Keys::releaseFeed, value, &AppPreferences::releaseFeed, &AppPreferences::releaseFeedChanged);
}

// ---- Derived values ----

QString AppPreferences::screenshotDirectory() const { return folders_.folderFor(screenshotPath()); }

QString AppPreferences::recordingDirectory() const { return folders_.folderFor(recordingPath()); }

// A chosen light or dark wins over the desktop, and system follows it. An appearance text that
// names no choice reads as system and so follows the desktop as well.
ColorScheme AppPreferences::panelColorScheme() const {
    switch (appearance()) {
    case Appearance::light: return ColorScheme::light;
    case Appearance::dark: return ColorScheme::dark;
    case Appearance::system: break;
    }
    // Asks the desktop afresh instead of returning desktopScheme_, which is the copy that
    // desktopSchemeChanged compares with and may be older than this answer.
    return desktop_();
}
