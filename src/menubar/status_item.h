#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

// The application's item in the desktop's tray: a picture with a tooltip that
// reports clicks. The tray implementation and the tests' fake stand behind it.
class StatusItem : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~StatusItem() override = default;

    // An empty icon leaves the item without a picture.
    virtual void setIcon(const QIcon& icon) = 0;
    virtual QIcon icon() const = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual QString toolTip() const = 0;
    // Where the item sits on the screen, in desktop coordinates; empty when
    // the tray host does not say (StatusNotifierItem hosts never do).
    virtual QRect geometry() const = 0;

Q_SIGNALS:
    // The item was clicked (or activated by the host).
    void activated();
    // The item's own menu, for hosts that only show menus.
    void openRequested();
    void quitRequested();
};
