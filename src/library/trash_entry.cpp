#include "library/trash_entry.h"

#include <algorithm>

namespace {

constexpr qint64 kSecondsPerDay = 86'400;
constexpr qint64 kKeptDays = 30;

}  // namespace

int TrashEntry::daysRemaining(const QDateTime& now) const {
    // Whole days, truncated toward zero. An entry stamped in the future (a
    // clock set back, or a hand-made name) is kept the full 30 days.
    const qint64 days = deletedAt.msecsTo(now) / 1000 / kSecondsPerDay;
    return int(kKeptDays - std::clamp<qint64>(days, 0, kKeptDays));
}
