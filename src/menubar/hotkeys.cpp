/*
 * Ties each shortcut action to its stored name, its key combination and its handler. The action's
 * number indexes the tables of names and default keys, and the name in turn builds the preference
 * keys that keyCode() and modifiers() look up before they fall back to the defaults. describe()
 * and keyName() turn such a combination into text, and fire() runs the handler set for an action.
 */
#include "menubar/hotkeys.h"

#include "core/app_preferences.h"

#include <QStringList>
#include <QVariant>

namespace {
// In the order of Hotkeys::Action, since toRaw() indexes it by the action's number. The strings
// are part of the preference keys, so changing one loses the combinations stored under it.
constexpr std::array kRawActions{"capture",      "toggleRecording", "shotRegion", "shotWindow",
                                 "shotDisplay",  "recordRegion",    "captureBar", "shotScrolling"};
// Checks the count only; the order has to be kept by hand.
static_assert(kRawActions.size() == Hotkeys::kAllActions.size());

// Default keys in action order: C, R, 4, 5, 3, 6, 7, 9.
constexpr std::array<uint32_t, 8> kDefaultKeys{8, 15, 21, 23, 20, 22, 26, 25};
constexpr uint32_t kDefaultModifiers = Hotkeys::kCommand | Hotkeys::kOption;

struct KeyName {
    uint32_t code;
    const char* name;
};
// Looked up by code, not by position: the codes have gaps and do not follow the digits (22 is "6",
// 23 is "5").
constexpr KeyName kKeyNames[]{
    {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},  {5, "G"},  {6, "Z"},  {7, "X"},  {8, "C"},
    {9, "V"},  {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"}, {18, "1"},
    {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {25, "9"}, {26, "7"}, {28, "8"}, {29, "0"},
    {31, "O"}, {32, "U"}, {34, "I"}, {35, "P"}, {36, "Return"}, {37, "L"}, {38, "J"}, {40, "K"},
    {45, "N"}, {46, "M"}, {48, "Tab"}, {49, "Space"}, {53, "esc"},
};

// A stored integer of 1 or more; none otherwise.
std::optional<uint32_t> storedPositive(const AppPreferences& preferences, const QString& key) {
    // Read as 64 bits and checked before narrowing: 4294967296 would otherwise wrap to 0, and -1
    // to the largest code.
    const QVariant value = preferences.storedValue(key);
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!value.isValid() || !ok || number < 1 || number > qlonglong(UINT32_MAX)) return std::nullopt;
    return static_cast<uint32_t>(number);
}
}  // namespace

QString Hotkeys::toRaw(Action action) {
    return QString::fromLatin1(kRawActions.at(static_cast<std::size_t>(action)));
}

std::optional<Hotkeys::Action> Hotkeys::actionFromRaw(const QString& raw) {
    for (const Action action : kAllActions) {
        if (toRaw(action) == raw) return action;
    }
    return std::nullopt;
}

uint32_t Hotkeys::keyCode(Action action, const AppPreferences& preferences) {
    // Key and modifiers fall back separately, so a stored key without stored modifiers is combined
    // with the default ones.
    return storedPositive(preferences, QStringLiteral("hotkey.%1.key").arg(toRaw(action)))
        .value_or(kDefaultKeys.at(static_cast<std::size_t>(action)));
}

uint32_t Hotkeys::modifiers(Action action, const AppPreferences& preferences) {
    return storedPositive(preferences, QStringLiteral("hotkey.%1.modifiers").arg(toRaw(action))).value_or(kDefaultModifiers);
}

// The order of the parts is fixed, whatever the bits: code 21 with kShift | kCommand gives
// "Ctrl+Shift+4". Bits other than these four are left out of the text.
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

void Hotkeys::fire(Action action) const {
    // An entry may hold an empty function, and calling that would throw, so it counts as no
    // handler.
    if (const auto found = handlers_.find(action); found != handlers_.end() && found->second) found->second();
}

void Hotkeys::registerShortcuts() {}
