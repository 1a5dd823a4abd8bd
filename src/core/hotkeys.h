#pragma once

#include "core/hotkey_error.h"
#include "platform/keys/global_key_grabber.h"
#include "platform/keys/key_positions.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>

class AppPreferences;

// The owner of the eight system-wide keyboard shortcuts: their combinations
// in the settings, their registration with the desktop, and the action each
// one runs (on the main thread, in a later turn of the event loop) when it is
// pressed anywhere on the desktop (announced by `triggered`). One instance for the life of the process.
class Hotkeys : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    // The shortcuts, numbered 0 to 7 in this order.
    enum class Action { capture, toggleRecording, shotRegion, shotWindow, shotDisplay, recordRegion, captureBar, shotScrolling };
    static constexpr std::array kAllActions{Action::capture,     Action::toggleRecording, Action::shotRegion,
                                            Action::shotWindow,  Action::shotDisplay,     Action::recordRegion,
                                            Action::captureBar,  Action::shotScrolling};
    static QString toRaw(Action action);
    static std::optional<Action> actionFromRaw(const QString& raw);
    // The label rows and lists show for the action ("Take a photo").
    static QString title(Action action);

    // Modifier bits of a stored combination, named after the keys of the
    // desktop the settings are shared with: command is Ctrl here, option
    // Alt, control Super.
    static constexpr uint32_t kCommand = KeyPositions::kCtrl;
    static constexpr uint32_t kShift = KeyPositions::kShift;
    static constexpr uint32_t kOption = KeyPositions::kAlt;
    static constexpr uint32_t kControl = KeyPositions::kSuper;
    static constexpr uint32_t kDefaultModifiers = kCommand | kOption;

    // The action's own key when nothing is stored: C, R, 4, 5, 3, 6, 7, 9.
    static uint32_t defaultKeyCode(Action action);
    // An action's stored key code and modifiers ("hotkey.<raw>.key" and
    // ".modifiers"), read at every call. A key code of 0 or more is honoured
    // (0 is A); missing, negative or beyond 32 bits gives the default key.
    // Modifiers below 1, missing or beyond 32 bits give command and option.
    // A combination acceptable() refuses (a hand-edited Shift+P) gives the
    // action's default combination, key and modifiers both.
    static uint32_t keyCode(Action action, const AppPreferences& preferences);
    static uint32_t modifiers(Action action, const AppPreferences& preferences);
    // Whether the settings hold a key code that keyCode() honours.
    static bool hasStoredKeyCode(Action action, const AppPreferences& preferences);
    // Whether a combination may be taken from the whole desktop: it holds
    // Ctrl, Alt or Super, or Shift alone with a key that types nothing. A
    // grabbed Shift+P would stop every application from typing a capital P.
    static bool acceptable(uint32_t keyCode, uint32_t modifiers);

    // The text of a combination as a Linux desktop writes it: the modifiers
    // Ctrl (command), Alt (option), Shift and Super (control), then the key's
    // name, joined by "+" ("Ctrl+Alt+C"). Other modifier bits are ignored.
    static QString describe(uint32_t keyCode, uint32_t modifiers);
    // The name of a stored key code: a letter or digit, "Return", "Tab",
    // "Space", "esc", else "Key " and the code.
    static QString keyName(uint32_t keyCode);

    // Registers nothing yet; the grabber must outlive this object.
    Hotkeys(AppPreferences& preferences, GlobalKeyGrabber& grabber, QObject* parent = nullptr);
    // Gives back every combination held.
    ~Hotkeys() override;
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    AppPreferences& preferences() const { return preferences_; }
    uint32_t keyCode(Action action) const { return keyCode(action, preferences_); }
    uint32_t modifiers(Action action) const { return modifiers(action, preferences_); }
    // The action's combination as describe() writes it.
    QString describe(Action action) const { return describe(keyCode(action), modifiers(action)); }

    // Stores an action's combination; either absent removes both entries, so
    // the action is back to its default. Registers nothing.
    void bind(Action action, std::optional<uint32_t> keyCode, std::optional<uint32_t> modifiers);

    // The "hotkeysEnabled" setting. Writing stores it, reads it back, then
    // registers when it reads true and gives back every shortcut when it
    // reads false (`failure` stays as it was).
    bool enabled() const;
    void setEnabled(bool value);

    // The last registration problem; none after a registration that placed
    // all eight shortcuts.
    const std::optional<HotkeyError>& failure() const { return failure_; }
    // Why each action that the last registration could not place is not
    // held; the actions placed are absent.
    using Refusals = std::map<Action, HotkeyError>;
    const Refusals& refusals() const { return refusals_; }
    std::optional<HotkeyError> refusal(Action action) const;

    // What a desktop that binds the shortcuts itself shows for each action it
    // bound (it may have given one another combination than the stored one);
    // empty elsewhere, and while none is held.
    using Triggers = std::map<Action, QString>;
    const Triggers& desktopTriggers() const { return desktopTriggers_; }
    std::optional<QString> desktopTrigger(Action action) const;

    // Announces a shortcut with `triggered`, as its key combination does.
    void fire(Action action);

    // While enabled and not suspended: gives back what is held, then takes
    // every action's combination in order. A combination an earlier action already has is
    // refused; problems go to `failure`, and the rest still work. While
    // switched off it takes nothing, but a session that refuses every
    // request (GlobalKeyGrabber::sessionRefusal) still goes to `failure`.
    // A desktop that binds the shortcuts itself answers later: what it bound
    // goes to desktopTriggers(), a refusal to every action's refusal, as does
    // its ending them afterwards.
    void registerShortcuts();

    // While a combination is being recorded every grab is given back, so
    // that the keys reach the recording field: a combination still held would
    // go to the desktop's grab and run its action instead. Calls nest; after
    // the last resume() the shortcuts are registered again in a later turn of
    // the event loop, unless a registration has come first.
    void suspend();
    void resume();

Q_SIGNALS:
    // A shortcut was pressed (or fired): its action is to run now.
    void triggered(Hotkeys::Action action);
    void enabledChanged(bool enabled);
    void failureChanged(const std::optional<HotkeyError>& failure);
    void refusalsChanged(const Hotkeys::Refusals& refusals);
    void desktopTriggersChanged(const Hotkeys::Triggers& triggers);

private:
    void setFailure(std::optional<HotkeyError> failure);
    void refuseEveryAction(KeyGrabError error);
    void setRefusals(Refusals refusals);
    void setDesktopTriggers(Triggers triggers);
    void settled(const std::expected<GlobalKeyGrabber::Triggers, KeyGrabError>& answer);
    void pressed(int id);

    AppPreferences& preferences_;
    GlobalKeyGrabber& grabber_;
    std::optional<HotkeyError> failure_;
    Refusals refusals_;
    Triggers desktopTriggers_;
    int suspended_ = 0;
    bool restorePending_ = false;
};
