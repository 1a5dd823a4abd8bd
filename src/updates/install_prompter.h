#pragma once

#include <QString>

// The two questions the install offer puts to the user; a scripted one in tests.
class InstallPrompter {
public:
    virtual ~InstallPrompter() = default;

    // The offer, with "Install" and "Not Now"; true for "Install".
    virtual bool askToInstall(const QString& message, const QString& informativeText) = 0;
    // A failure, with "OK".
    virtual void reportFailure(const QString& message, const QString& informativeText) = 0;
};
