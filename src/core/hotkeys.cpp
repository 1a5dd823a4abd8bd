/*
 * Reads the stored combination of each action, takes them all through the key grabber and turns a
 * press back into the triggered signal. An action's position in kAllActions is its index into the
 * tables below and also the id given to the grabber, so the orders must agree. registerShortcuts()
 * does the work in the order close, open, grab, commit; settled() receives the later answer of a
 * desktop that binds the keys itself. Problems are kept per action in refusals_ and as one summary
 * in failure_. Storing a combination with bind() does not register it: registerShortcuts() has to
 * follow.
 */
#include "core/hotkeys.h"

#include "core/app_preferences.h"
#include "platform/keys/global_key_grabber.h"
#include "platform/system/observable_field.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcHotkeys, "com.renholt.tamsel.hotkeys")

constexpr std::array kRawActions{"capture",      "toggleRecording", "shotRegion", "shotWindow",
                                 "shotDisplay",  "recordRegion",    "captureBar", "shotScrolling"};
// Checks the count only; a name in the wrong place would still compile and would read another
// action's settings entries.
static_assert(kRawActions.size() == Hotkeys::kAllActions.size());

constexpr std::array kTitles{"Take a photo",          "Start or stop screen recording", "Screenshot a region",
                             "Screenshot a window",   "Screenshot the screen",          "Record a region",
                             "Show the capture toolbar", "Scrolling capture"};
static_assert(kTitles.size() == Hotkeys::kAllActions.size());

// Default keys in action order: C, R, 4, 5, 3, 6, 7, 9.
constexpr std::array<uint32_t, 8> kDefaultKeys{8, 15, 21, 23, 20, 22, 26, 25};

// One row of the lookup behind keyName(); codes without a row, such as 10, are shown by number
// ("Key 10").
struct KeyName {
    uint32_t code;
    const char* name;
};
constexpr KeyName kKeyNames[]{
    {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},  {5, "G"},  {6, "Z"},  {7, "X"},  {8, "C"},
    {9, "V"},  {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"}, {18, "1"},
    {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {25, "9"}, {26, "7"}, {28, "8"}, {29, "0"},
    {31, "O"}, {32, "U"}, {34, "I"}, {35, "P"}, {36, "Return"}, {37, "L"}, {38, "J"}, {40, "K"},
    {45, "N"}, {46, "M"}, {48, "Tab"}, {49, "Space"}, {53, "esc"},
};

// Builds a settings key, for example "hotkey.capture.key" or "hotkey.capture.modifiers". Changing
// a raw name or this pattern would orphan the combinations already stored.
QString entry(Hotkeys::Action action, const char* field) {
    return QStringLiteral("hotkey.%1.%2").arg(Hotkeys::toRaw(action), QLatin1String(field));
}

// A stored number that fits 32 bits unsigned and is at least `minimum`; none
// for a missing entry, text, or anything out of range.
std::optional<uint32_t> storedNumber(const AppPreferences& preferences, const QString& key, qint64 minimum) {
    const QVariant value = preferences.storedValue(key);
    // The type is tested first because QVariant would also convert text such as "8" to a number,
    // and text is to count as nothing stored.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: break;
    default: return std::nullopt;
    }
    // A double holds every 32-bit value exactly, so one range test serves all five types and comes
    // before the cast. A fraction is cut off: 8.9 gives 8.
    const double number = value.toDouble();
    if (number < double(minimum) || number > double(UINT32_MAX)) return std::nullopt;
    return static_cast<uint32_t>(number);
}

std::size_t indexOf(Hotkeys::Action action) { return static_cast<std::size_t>(action); }

struct Combination {
    uint32_t keyCode;
    uint32_t modifiers;
};

// The combination the settings hold for an action, by the reading rules; the
// default where what is stored could not be grabbed safely.
Combination storedCombination(Hotkeys::Action action, const AppPreferences& preferences) {
    const Combination fallback{Hotkeys::defaultKeyCode(action), Hotkeys::kDefaultModifiers};
    // Each half falls back by itself, then the pair is judged as a whole. For capture, a stored
    // key 35 without modifiers gives Ctrl+Alt+P, while 35 with Shift alone is refused and gives
    // Ctrl+Alt+C.
    const Combination stored{storedNumber(preferences, entry(action, "key"), 0).value_or(fallback.keyCode),
                             storedNumber(preferences, entry(action, "modifiers"), 1).value_or(fallback.modifiers)};
    return Hotkeys::acceptable(stored.keyCode, stored.modifiers) ? stored : fallback;
}

// Why the desktop refused one combination, in the words of the shortcuts.
HotkeyError refusalOf(KeyGrabError error, const QString& combination) {
    switch (error) {
    case KeyGrabError::taken: return HotkeyError::inUse(combination);
    case KeyGrabError::noSuchKey: return HotkeyError::noSuchKey(combination);
    case KeyGrabError::needsX11: return HotkeyError::needsX11();
    case KeyGrabError::noConnection: return HotkeyError::noDisplay();
    case KeyGrabError::declined: return HotkeyError::declined();
    case KeyGrabError::refused: return HotkeyError::desktopRefused();
    case KeyGrabError::ended: return HotkeyError::desktopEnded();
    }
    return HotkeyError::notInstalled();
}
}  // namespace

QString Hotkeys::toRaw(Action action) { return QString::fromLatin1(kRawActions.at(indexOf(action))); }

// Matches the exact spelling, case included; an unknown name gives none.
std::optional<Hotkeys::Action> Hotkeys::actionFromRaw(const QString& raw) {
    for (const Action action : kAllActions) {
        if (toRaw(action) == raw) return action;
    }
    return std::nullopt;
}

QString Hotkeys::title(Action action) { return QString::fromLatin1(kTitles.at(indexOf(action))); }

uint32_t Hotkeys::defaultKeyCode(Action action) { return kDefaultKeys.at(indexOf(action)); }

// Resolves the whole pair, as modifiers() does, so the two agree on whether the default replaced
// it: never a stored key beside modifiers that were rejected with it.
uint32_t Hotkeys::keyCode(Action action, const AppPreferences& preferences) {
    return storedCombination(action, preferences).keyCode;
}

uint32_t Hotkeys::modifiers(Action action, const AppPreferences& preferences) {
    return storedCombination(action, preferences).modifiers;
}

// False when only modifiers are stored, and when the pair is refused, because keyCode() then
// answers with the default key. Missing modifiers count as the default ones, as in
// storedCombination().
bool Hotkeys::hasStoredKeyCode(Action action, const AppPreferences& preferences) {
    const std::optional<uint32_t> stored = storedNumber(preferences, entry(action, "key"), 0);
    const uint32_t storedModifiers =
        storedNumber(preferences, entry(action, "modifiers"), 1).value_or(kDefaultModifiers);
    return stored && acceptable(*stored, storedModifiers);
}

bool Hotkeys::acceptable(uint32_t keyCode, uint32_t modifiers) {
    if (modifiers & (kCommand | kOption | kControl)) return true;
    // Unknown bits are masked out before the comparison, so they cannot make Shift look
    // accompanied. A combination without modifiers gives 0 here and is refused, whatever its key.
    return (modifiers & (kCommand | kShift | kOption | kControl)) == kShift && KeyPositions::typesNothing(keyCode);
}

QString Hotkeys::describe(uint32_t keyCode, uint32_t modifiers) {
    // Stored combinations keep their original modifier bits; on a Linux
    // keyboard the command key is Ctrl, the option key Alt and the control
    // key Super, named the way desktop shortcuts are written here.
    QStringList parts;
    if (modifiers & kCommand) parts << QStringLiteral("Ctrl");
    if (modifiers & kOption) parts << QStringLiteral("Alt");
    if (modifiers & kShift) parts << QStringLiteral("Shift");
    if (modifiers & kControl) parts << QStringLiteral("Super");
    parts << keyName(keyCode);
    return parts.join(QLatin1Char('+'));
}

QString Hotkeys::keyName(uint32_t keyCode) {
    for (const KeyName& key : kKeyNames) {
        if (key.code == keyCode) return QString::fromLatin1(key.name);
    }
    return QStringLiteral("Key %1").arg(keyCode);
}

// Passes on the setting's own signal, so a change made directly in the preferences is announced
// too; it registers or releases nothing, which setEnabled() does.
Hotkeys::Hotkeys(AppPreferences& preferences, GlobalKeyGrabber& grabber, QObject* parent)
    : QObject(parent), preferences_(preferences), grabber_(grabber) {
    connect(&preferences_, &AppPreferences::hotkeysEnabledChanged, this, &Hotkeys::enabledChanged);
}

// The grabber outlives this object and was handed callbacks that capture it, so it is closed
// before the members go.
Hotkeys::~Hotkeys() { grabber_.close(); }

void Hotkeys::bind(Action action, std::optional<uint32_t> keyCode, std::optional<uint32_t> modifiers) {
    if (!keyCode || !modifiers) {
        preferences_.removeHotkeyBinding(toRaw(action));
        return;
    }
    preferences_.setHotkeyBinding(toRaw(action), *keyCode, *modifiers);
}

bool Hotkeys::enabled() const { return preferences_.hotkeysEnabled(); }

void Hotkeys::setEnabled(bool value) {
    preferences_.setHotkeysEnabled(value);
    // Acts on the value read back, not on the one asked for. While suspended, registerShortcuts()
    // returns at once and the last resume() catches up.
    if (preferences_.hotkeysEnabled()) {
        registerShortcuts();
    } else {
        grabber_.close();
        setDesktopTriggers({});
    }
}

void Hotkeys::fire(Action action) { Q_EMIT triggered(action); }

void Hotkeys::pressed(int id) {
    // The action runs once the grabber's own event handling has returned,
    // in a later turn of the event loop; it is not run if this object has
    // gone by then.
    QTimer::singleShot(0, this, [this, id] {
        // The id is the action's index given in registerShortcuts(): 2 fires shotRegion, and 8 or
        // a negative number is dropped.
        if (id < 0 || id >= int(kAllActions.size())) return;
        fire(kAllActions.at(static_cast<std::size_t>(id)));
    });
}

void Hotkeys::suspend() {
    // Only the outermost call closes the grabber; nested ones just count.
    if (suspended_++ == 0) grabber_.close();
}

void Hotkeys::resume() {
    // A resume() without a matching suspend() is ignored before the decrement, so the count never
    // falls below 0. After two suspend() calls the first resume() leaves 1 and returns; the second
    // goes on.
    if (suspended_ == 0 || --suspended_ > 0) return;
    // A recorded change is registered by its owner right after; a cancelled
    // recording only needs what was held before.
    restorePending_ = true;
    // Waiting a turn lets the owner's own registerShortcuts() clear restorePending_ first, which
    // spares taking everything twice.
    QTimer::singleShot(0, this, [this] {
        if (restorePending_) registerShortcuts();
    });
}

void Hotkeys::registerShortcuts() {
    if (suspended_ > 0) return;
    if (!enabled()) {
        // Nothing is taken while switched off. A session that refuses every
        // client is still reported: there the desktop binds our commands
        // itself, and those work whether this is on or off.
        if (const auto why = grabber_.sessionRefusal()) refuseEveryAction(*why);
        return;
    }
    // This registration also serves a resume() still waiting for its turn.
    restorePending_ = false;
    // Gives back the previous set first, so a changed combination does not leave its old grab
    // behind.
    grabber_.close();
    if (const auto opened = grabber_.open([this](int id) { pressed(id); }); !opened) {
        qCCritical(lcHotkeys).noquote() << "Could not listen for shortcuts:" << errorDescription(opened.error());
        refuseEveryAction(opened.error());
        return;
    }
    // Holds the latest problem in action order: if actions 1 and 4 both fail, it ends with that of
    // 4, while refusals keeps both.
    std::optional<HotkeyError> failure;
    Refusals refusals;
    struct Taken {
        Action action;
        uint32_t keyCode;
        uint32_t modifiers;
    };
    std::vector<Taken> earlier;
    for (const Action action : kAllActions) {
        const uint32_t key = keyCode(action);
        const uint32_t mods = modifiers(action);
        const QString text = describe(key, mods);
        // Two grabs of one combination by one client both succeed, and a
        // press would then run either action: the later one is refused.
        const auto same = std::ranges::find_if(earlier, [&](const Taken& taken) {
            // Compares only the four known modifiers, the same ones describe() writes, so two
            // combinations that read alike count as one even if other bits differ.
            constexpr uint32_t kKnown = kCommand | kShift | kOption | kControl;
            return taken.keyCode == key && (taken.modifiers & kKnown) == (mods & kKnown);
        });
        if (same != earlier.end()) {
            qCInfo(lcHotkeys).noquote() << "Not registering" << text << "twice";
            failure = HotkeyError::duplicate(text, title(same->action));
            refusals.insert_or_assign(action, *failure);
            continue;
        }
        // Recorded before the grab and whatever its result: a later action with the same
        // combination is reported as a duplicate even when the desktop refused this one.
        earlier.push_back({action, key, mods});
        const KeyCombination combination{static_cast<int>(indexOf(action)), key, mods, toRaw(action), title(action)};
        if (const auto grabbed = grabber_.grab(combination); !grabbed) {
            qCInfo(lcHotkeys).noquote() << "Could not register" << text << "-" << errorDescription(grabbed.error());
            failure = refusalOf(grabbed.error(), text);
            refusals.insert_or_assign(action, *failure);
        }
    }
    // Set before commit(), so that the desktop's answer, however early, comes on top of these
    // results and is not overwritten by them.
    setRefusals(std::move(refusals));
    setFailure(std::move(failure));
    // A desktop that binds the combinations itself answers later.
    grabber_.commit([this](const std::expected<GlobalKeyGrabber::Triggers, KeyGrabError>& answer) { settled(answer); });
}

// A refusal replaces the result of every action, even those whose grab succeeded. A success
// touches only the triggers, so duplicates found during registration stay refused.
void Hotkeys::settled(const std::expected<GlobalKeyGrabber::Triggers, KeyGrabError>& answer) {
    if (!answer) {
        qCInfo(lcHotkeys).noquote() << "The desktop holds no shortcut:" << errorDescription(answer.error());
        setDesktopTriggers({});
        refuseEveryAction(answer.error());
        return;
    }
    Triggers triggers;
    for (const auto& [id, text] : *answer) {
        // Ids outside 0 to 7 match no action and are skipped, which also keeps at() from throwing.
        if (id >= 0 && id < int(kAllActions.size())) triggers.insert_or_assign(kAllActions.at(std::size_t(id)), text);
    }
    setDesktopTriggers(std::move(triggers));
}

std::optional<QString> Hotkeys::desktopTrigger(Action action) const {
    if (const auto found = desktopTriggers_.find(action); found != desktopTriggers_.end()) return found->second;
    return std::nullopt;
}

void Hotkeys::setDesktopTriggers(Triggers triggers) {
    setField(this, desktopTriggers_, std::move(triggers), &Hotkeys::desktopTriggersChanged);
}

void Hotkeys::refuseEveryAction(KeyGrabError error) {
    // One reason holds for all the actions, so it names no combination.
    const HotkeyError why = refusalOf(error, {});
    Refusals everyAction;
    for (const Action action : kAllActions) everyAction.insert_or_assign(action, why);
    setRefusals(std::move(everyAction));
    setFailure(why);
}

std::optional<HotkeyError> Hotkeys::refusal(Action action) const {
    if (const auto found = refusals_.find(action); found != refusals_.end()) return found->second;
    return std::nullopt;
}

void Hotkeys::setRefusals(Refusals refusals) {
    setField(this, refusals_, std::move(refusals), &Hotkeys::refusalsChanged);
}

void Hotkeys::setFailure(std::optional<HotkeyError> failure) {
    setField(this, failure_, std::move(failure), &Hotkeys::failureChanged);
}
