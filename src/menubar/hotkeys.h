#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class AppPreferences;

// The owner of the eight system-wide keyboard shortcuts and of the action
// each one runs (on the main thread) when it fires.
class Hotkeys : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    // The shortcuts, numbered 0 to 7 in this order.
    enum class Action { capture, toggleRecording, shotRegion, shotWindow, shotDisplay, recordRegion, captureBar, shotScrolling };
    static constexpr std::array kAllActions{Action::capture,     Action::toggleRecording, Action::shotRegion,
                                            Action::shotWindow,  Action::shotDisplay,     Action::recordRegion,
                                            Action::captureBar,  Action::shotScrolling};
    static QString toRaw(Action action);
    static std::optional<Action> actionFromRaw(const QString& raw);

    // Modifier bits of a stored combination.
    static constexpr uint32_t kCommand = 0x100;
    static constexpr uint32_t kShift = 0x200;
    static constexpr uint32_t kOption = 0x800;
    static constexpr uint32_t kControl = 0x1000;

    // An action's stored key code and modifiers ("hotkey.<raw>.key" and
    // ".modifiers"), read at every call; a stored value below 1, or none,
    // gives the action's default (command and option with C, R, 4, 5, 3, 6,
    // 7, 9).
    static uint32_t keyCode(Action action, const AppPreferences& preferences);
    static uint32_t modifiers(Action action, const AppPreferences& preferences);

    // The text of a combination as a Linux desktop writes it: the modifiers
    // Ctrl (command), Alt (option), Shift and Super (control), then the key's
    // name, joined by "+" ("Ctrl+Alt+C").
    static QString describe(uint32_t keyCode, uint32_t modifiers);
    // The name of a stored key code: a letter or digit, "Return", "Tab",
    // "Space", "esc", else "Key " and the code.
    static QString keyName(uint32_t keyCode);

    using Handlers = std::map<Action, std::function<void()>>;

    explicit Hotkeys(QObject* parent = nullptr) : QObject(parent) {}

    const Handlers& handlers() const { return handlers_; }
    // Replaces every handler; a shortcut without one does nothing.
    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    // Runs the handler of a shortcut, as its key combination does.
    void fire(Action action) const;

    // Installs (again) the system-wide shortcuts when shortcuts are enabled;
    // problems go to `failure`.
    void registerShortcuts();

    QString failure() const { return failure_; }

Q_SIGNALS:
    void failureChanged();

private:
    Handlers handlers_;
    QString failure_;
};
