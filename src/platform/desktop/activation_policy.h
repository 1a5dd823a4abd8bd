#pragma once

#include <QObject>

class QWindow;

// Whether the application shows in the taskbar: a regular application does;
// an accessory (a menu-bar-only application) keeps its windows out of it.
// The application makes one, like the desktop's own notion of it; it watches
// every window of the application object for as long as it lives.
class ActivationPolicy : public QObject {
    Q_OBJECT

public:
    enum class Policy { regular, accessory };
    Q_ENUM(Policy)

    // Starts watching the application object's windows; made after it.
    explicit ActivationPolicy(QObject* parent = nullptr);
    ~ActivationPolicy() override;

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
    void applyTo(QWindow* window) const;

    Policy policy_ = Policy::regular;
};
