// The recording's grab schedule: pictures on a fixed grid, a late grab in its
// own slot without moving the ones after it, slots passed over counted.
#include "media/gstreamer/grab_schedule.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr GrabSchedule::Time kStart = 5s;
constexpr GrabSchedule::Time kPeriod = 16'666'666ns;  // 60 pictures a second

struct Expected {
    std::int64_t index;
    std::int64_t missed;
};

}  // namespace

TEST(GrabScheduleTest, EachGrabTakesItsSlotOnTheGridAndCountsTheSlotsItPassedOver) {
    struct Case {
        const char* name;
        std::vector<GrabSchedule::Time> grabs;  // when each grab happened, after the start
        std::vector<Expected> slots;
    };
    const Case cases[] = {
        {"on time", {0ns, kPeriod, 2 * kPeriod, 3 * kPeriod}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        // Late by most of a period: the slot is kept and the next is still due on the grid.
        {"late within a period", {0ns, kPeriod + kPeriod * 9 / 10, 2 * kPeriod, 3 * kPeriod},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        // A grab that overran into the next slot's time leaves the following one on the grid too.
        {"a slow grab", {0ns, kPeriod + kPeriod / 2, 2 * kPeriod + kPeriod / 3}, {{0, 0}, {1, 0}, {2, 0}}},
        // Three and a half periods late: slots 1 to 3 are missed, 4 is taken.
        {"late by several periods", {0ns, 4 * kPeriod + kPeriod / 2, 5 * kPeriod}, {{0, 0}, {4, 3}, {5, 0}}},
        // Woken a little early: the next slot, never the one before it again.
        {"woken early", {0ns, kPeriod - 1ms, 2 * kPeriod}, {{0, 0}, {1, 0}, {2, 0}}},
        {"before the start", {-2ms, kPeriod}, {{0, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrabSchedule schedule(kStart, kPeriod);
        ASSERT_EQ(c.grabs.size(), c.slots.size());
        for (std::size_t i = 0; i < c.grabs.size(); ++i) {
            SCOPED_TRACE(i);
            const auto slot = schedule.take(kStart + c.grabs[i]);
            EXPECT_EQ(slot.index, c.slots[i].index);
            EXPECT_EQ(slot.missed, c.slots[i].missed);
            EXPECT_EQ(slot.at, kStart + slot.index * kPeriod) << "on the grid";
            EXPECT_EQ(schedule.due(), kStart + (slot.index + 1) * kPeriod) << "the next stays on the grid";
        }
    }
}
