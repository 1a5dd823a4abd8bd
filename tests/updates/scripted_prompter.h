#pragma once

#include "updates/install_prompter.h"

#include <QStringList>

// Answers the install offer as the test says, and keeps what it was shown.
class ScriptedPrompter final : public InstallPrompter {
public:
    explicit ScriptedPrompter(bool install) : install_(install) {}

    bool askToInstall(const QString& message, const QString& informativeText) override {
        offers << message + u'|' + informativeText;
        return install_;
    }
    void reportFailure(const QString& message, const QString& informativeText) override {
        failures << message + u'|' + informativeText;
    }

    QStringList offers;
    QStringList failures;

private:
    bool install_;
};
