#pragma once

#include "updates/update_release.h"

#include <QDialog>

class UpdateCheck;

// The offer of a newer release. It closes itself.
class UpdateSheet : public QDialog {
    Q_OBJECT

public:
    UpdateSheet(UpdateCheck& updates, const UpdateRelease& release, QWidget* parent = nullptr);

    const UpdateRelease& release() const { return release_; }

private:
    UpdateCheck& updates_;
    UpdateRelease release_;
};
