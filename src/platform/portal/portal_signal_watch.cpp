/*
 * Ties one D-Bus subscription to an object's lifetime: the constructor subscribes, the slot
 * forwards to the callback, and the destructor unsubscribes with the same arguments.
 */
#include "platform/portal/portal_signal_watch.h"

#include "platform/portal/portal_request.h"

PortalSignalWatch::PortalSignalWatch(QDBusConnection bus, QString path, QString interface, QString member,
                                     std::function<void()> then)
    : bus_(std::move(bus)),
      path_(std::move(path)),
      interface_(std::move(interface)),
      member_(std::move(member)),
      then_(std::move(then)) {
    // Uses the members, because the parameters were moved from above.
    watching_ = bus_.connect(QString::fromLatin1(PortalRequest::kService), path_, interface_, member_, this,
                             SLOT(onSignal()));
}

PortalSignalWatch::~PortalSignalWatch() {
    if (watching_)
        bus_.disconnect(QString::fromLatin1(PortalRequest::kService), path_, interface_, member_, this,
                        SLOT(onSignal()));
}

void PortalSignalWatch::onSignal() {
    // An empty std::function would throw when called.
    if (then_) then_();
}
