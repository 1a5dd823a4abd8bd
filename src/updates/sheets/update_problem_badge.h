#pragma once

#include "updates/sheets/update_badge.h"

// Says that a check for updates failed and why, in at most 360 wide and two
// lines of the reason.
class UpdateProblemBadge : public UpdateBadge {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 360;

    explicit UpdateProblemBadge(const QString& message, QWidget* parent = nullptr);
};
