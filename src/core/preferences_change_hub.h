#pragma once

#include <QObject>
#include <QString>

// Tells every settings store of the process that a key of a settings file was
// written, so that a view bound to one instance follows a write made through
// another (the menu-bar panel's short-lived store, for example).
class PreferencesChangeHub : public QObject {
    Q_OBJECT

public:
    static PreferencesChangeHub& shared();

Q_SIGNALS:
    void written(const QString& settingsFile, const QString& key);

private:
    using QObject::QObject;
};
