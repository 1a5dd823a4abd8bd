#pragma once

#include "updates/sheets/update_badge.h"

// Says that the running version is the newest, naming it; as wide as its text.
class UpToDateBadge : public UpdateBadge {
    Q_OBJECT

public:
    explicit UpToDateBadge(const QString& version, QWidget* parent = nullptr);
};
