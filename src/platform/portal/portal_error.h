#pragma once

#include <QString>

// Why a desktop portal request gave no result. A request the user cancelled is
// not a failure to show: isCancelled() lets callers stay quiet about it.
class PortalError {
public:
    enum class Kind {
        missing,    // no portal, or not this interface, answers on the bus (detail: the bus's words)
        cancelled,  // the user dismissed or declined the portal's dialog (response 1)
        failed,     // the desktop could not do it: its backend failed (response 2; detail: why, where a caller knows)
        callFailed, // the call or its reply went wrong (detail: the bus's or portal's words)
        closed,     // the portal closed the session (a screen cast that was stopped from outside)
        timedOut,   // no answer came in time
    };

    static PortalError missing(QString detail) { return {Kind::missing, std::move(detail)}; }
    static PortalError cancelled() { return {Kind::cancelled, {}}; }
    static PortalError failed(QString detail = {}) { return {Kind::failed, std::move(detail)}; }
    static PortalError callFailed(QString detail) { return {Kind::callFailed, std::move(detail)}; }
    static PortalError closed() { return {Kind::closed, {}}; }
    static PortalError timedOut() { return {Kind::timedOut, {}}; }

    // The error of a Response signal's code: 1 cancelled (the user said no),
    // anything else but 0 failed (the desktop could not do it).
    static PortalError fromResponseCode(uint code) { return code == 1 ? cancelled() : failed(); }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    bool isCancelled() const { return kind_ == Kind::cancelled; }
    QString errorDescription() const;

    friend bool operator==(const PortalError&, const PortalError&) = default;

private:
    PortalError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
