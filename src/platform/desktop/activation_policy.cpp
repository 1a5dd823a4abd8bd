#include "platform/desktop/activation_policy.h"

#include "platform/system/observable_field.h"
#include "platform/x11/x11_taskbar_hint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

Q_LOGGING_CATEGORY(lcActivation, "com.renholt.tamsel.app")

ActivationPolicy::ActivationPolicy(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

ActivationPolicy::~ActivationPolicy() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

void ActivationPolicy::setPolicy(Policy policy) {
    if (!setField(this, policy_, policy, &ActivationPolicy::policyChanged)) return;
    qCInfo(lcActivation) << "taskbar presence:" << (policy == Policy::regular ? "regular" : "accessory");
    for (QWindow* window : QGuiApplication::topLevelWindows()) applyTo(window);
}

void ActivationPolicy::activate() {
    // Through the windows rather than the widgets, which a main window is
    // too: raising and activating a widget window is raising and activating
    // its window, and the platform layer stays free of the widget library.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->type() != Qt::Window) continue;
        window->raise();
        window->requestActivate();
        return;
    }
}

bool ActivationPolicy::eventFilter(QObject* watched, QEvent* event) {
    // The window manager forgets the hint when a window is unmapped, so it is
    // given again at the first exposure after every showing.
    static constexpr char kHinted[] = "orluneTaskbarHinted";
    const QEvent::Type type = event->type();
    if (type != QEvent::Hide && type != QEvent::Expose) return QObject::eventFilter(watched, event);
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || !window->isTopLevel()) return QObject::eventFilter(watched, event);
    if (type == QEvent::Hide) {
        window->setProperty(kHinted, false);
    } else if (policy_ == Policy::accessory && window->isExposed() && !window->property(kHinted).toBool()) {
        window->setProperty(kHinted, true);
        applyTo(window);
    }
    return QObject::eventFilter(watched, event);
}

void ActivationPolicy::applyTo(QWindow* window) const {
    if (window->type() != Qt::Window && window->type() != Qt::Dialog) return;
    X11TaskbarHint::setSkipTaskbar(window, policy_ == Policy::accessory);
}
