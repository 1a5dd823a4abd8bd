#pragma once

#include "updates/install_prompter.h"

// The install offer's questions as modal message boxes.
class MessageBoxPrompter final : public InstallPrompter {
public:
    bool askToInstall(const QString& message, const QString& informativeText) override;
    void reportFailure(const QString& message, const QString& informativeText) override;
};
