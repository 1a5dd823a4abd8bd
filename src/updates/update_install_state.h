/*
 * Carries one step of an install as a value, a kind with a fraction or a message where that kind
 * has one, built through the named functions because the constructor is private.
 */
#pragma once

#include <QString>

// How far an update install has come; compared by kind and payload.
class UpdateInstallState {
public:
    enum class Kind { downloading, failed, idle, verifying, ready, manual };

    static UpdateInstallState idle() { return UpdateInstallState(Kind::idle); }
    static UpdateInstallState downloading(double fraction) { return UpdateInstallState(Kind::downloading, fraction); }
    static UpdateInstallState verifying() { return UpdateInstallState(Kind::verifying); }
    static UpdateInstallState ready() { return UpdateInstallState(Kind::ready); }
    // Ends a run that could not be staged or armed in place; it has no message, so UpdateInstaller
    // logs the reason.
    static UpdateInstallState manual() { return UpdateInstallState(Kind::manual); }
    static UpdateInstallState failed(QString message) { return UpdateInstallState(Kind::failed, 0, std::move(message)); }

    Kind kind() const { return kind_; }
    double fraction() const { return fraction_; }    // downloading only
    const QString& message() const { return message_; }  // failed only

    // Two downloading states with different fractions are unequal, so progress counts as a change.
    friend bool operator==(const UpdateInstallState&, const UpdateInstallState&) = default;

private:
    explicit UpdateInstallState(Kind kind, double fraction = 0, QString message = {})
        : kind_(kind), fraction_(fraction), message_(std::move(message)) {}

    Kind kind_;
    double fraction_;
    QString message_;
};
