#pragma once

#include "updates/update_release.h"

#include <QDialog>

class UpdateCheck;

// The progress of an update install, showing the checker's install state. It closes itself.
class UpdateProgressSheet : public QDialog {
    Q_OBJECT

public:
    UpdateProgressSheet(UpdateCheck& updates, const UpdateRelease& release, QWidget* parent = nullptr);

    const UpdateRelease& release() const { return release_; }

private:
    UpdateCheck& updates_;
    UpdateRelease release_;
};
