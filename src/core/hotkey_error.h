#pragma once

#include <QString>

// Why the system-wide shortcuts are not all in place; errorDescription() is
// the sentence the settings show under their switch.
class HotkeyError {
public:
    enum class Kind {
        notInstalled,  // no shortcut could be installed at all
        needsX11,      // the session gives no client the whole desktop's keys, not even through a portal
        inUse,         // another application holds a combination (combination)
        duplicate,     // an earlier action has the same combination (combination, its title)
        noDisplay,     // no X display answered, or the connection to it was lost
        noSuchKey,     // the keyboard has no key at the stored position (combination)
        declined,      // the user turned the shortcuts down in the desktop's dialog
        desktopRefused, // the desktop would not bind the shortcuts
        desktopEnded,  // the desktop ended the shortcuts after binding them
    };

    static HotkeyError notInstalled() { return {Kind::notInstalled, {}, {}}; }
    static HotkeyError needsX11() { return {Kind::needsX11, {}, {}}; }
    static HotkeyError noDisplay() { return {Kind::noDisplay, {}, {}}; }
    static HotkeyError declined() { return {Kind::declined, {}, {}}; }
    static HotkeyError desktopRefused() { return {Kind::desktopRefused, {}, {}}; }
    static HotkeyError desktopEnded() { return {Kind::desktopEnded, {}, {}}; }
    static HotkeyError noSuchKey(QString combination) { return {Kind::noSuchKey, std::move(combination), {}}; }
    static HotkeyError inUse(QString combination) { return {Kind::inUse, std::move(combination), {}}; }
    static HotkeyError duplicate(QString combination, QString earlierTitle) {
        return {Kind::duplicate, std::move(combination), std::move(earlierTitle)};
    }

    Kind kind() const { return kind_; }
    // The combination concerned, as the user reads it ("Ctrl+Alt+C").
    const QString& combination() const { return combination_; }
    QString errorDescription() const;

    friend bool operator==(const HotkeyError&, const HotkeyError&) = default;

private:
    HotkeyError(Kind kind, QString combination, QString earlierTitle)
        : kind_(kind), combination_(std::move(combination)), earlierTitle_(std::move(earlierTitle)) {}

    Kind kind_;
    QString combination_;
    QString earlierTitle_;
};
