#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>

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
