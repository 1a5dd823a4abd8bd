#pragma once

#include <QObject>

class QWindow;

// Whether the application shows in the taskbar: a regular application does;
// an accessory (a menu-bar-only application) keeps its windows out of it.
// One instance for the process, like the desktop's own notion of it.
class ActivationPolicy : public QObject {
    Q_OBJECT

public:
    enum class Policy { regular, accessory };
    Q_ENUM(Policy)

    static ActivationPolicy& instance();

    Policy policy() const { return policy_; }
    // Applies the policy to every top-level window, now and whenever one is
    // shown later. Nothing happens when it is the current one.
    void setPolicy(Policy policy);
    // Brings the application's main window to the front and gives it the focus.
    void activate();

Q_SIGNALS:
    void policyChanged(Policy policy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    void applyTo(QWindow* window) const;

    Policy policy_ = Policy::regular;
};
