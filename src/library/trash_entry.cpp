#include "library/trash_entry.h"

namespace {

constexpr qint64 kSecondsPerDay = 86'400;
constexpr qint64 kKeptDays = 30;

}  // namespace

int TrashEntry::daysRemaining(const QDateTime& now) const {
    // Whole days, truncated toward zero: an entry deleted a day or more in the
    // future shows more than 30.
    const qint64 days = deletedAt.msecsTo(now) / 1000 / kSecondsPerDay;
    return days <= kKeptDays ? int(kKeptDays - days) : 0;
}
