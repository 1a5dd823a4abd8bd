// Stored key codes name positions on an ANSI keyboard; the X server names the
// same positions by evdev code plus 8. The table between them, and the
// toolkit keys that stand in where an event carries no scan code.
#include "platform/keys/key_positions.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(KeyPositionsTest, StoredCodesMeetTheServersCodesOfTheSamePosition) {
    struct Case {
        const char* name;
        uint32_t keyCode;
        uint32_t evdev;
        Qt::Key qtKey;
    };
    // The first row has key code 0, so zero is a real position and cannot double as "not found".
    // That is why the lookups answer with an optional.
    const Case cases[]{
        {"A", 0, 30, Qt::Key_A},           {"C", 8, 46, Qt::Key_C},          {"P", 35, 25, Qt::Key_P},
        {"4", 21, 5, Qt::Key_4},           {"9", 25, 10, Qt::Key_9},         {"Return", 36, 28, Qt::Key_Return},
        {"Tab", 48, 15, Qt::Key_Tab},      {"Space", 49, 57, Qt::Key_Space}, {"Backspace", 51, 14, Qt::Key_Backspace},
        {"Escape", 53, 1, Qt::Key_Escape}, {"Delete", 117, 111, Qt::Key_Delete}, {"F1", 122, 59, Qt::Key_F1},
        {"F5", 96, 63, Qt::Key_F5},        {"F12", 111, 88, Qt::Key_F12},    {"F20", 90, 190, Qt::Key_F20},
        {"Left", 123, 105, Qt::Key_Left},  {"Up", 126, 103, Qt::Key_Up},     {"Page Down", 121, 109, Qt::Key_PageDown},
        {"Slash", 44, 53, Qt::Key_Slash},  {"Comma", 43, 51, Qt::Key_Comma},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyPositions::evdevFromKeyCode(c.keyCode), c.evdev) << c.name;
        EXPECT_EQ(KeyPositions::keyCodeFromEvdev(c.evdev), c.keyCode) << c.name;
        // The X11 code is the evdev code moved up by 8. For P, key code 35 gives evdev 25 and X11
        // code 33, and the next line leads from 33 back to 35.
        EXPECT_EQ(KeyPositions::x11FromKeyCode(c.keyCode), c.evdev + 8) << c.name;
        EXPECT_EQ(KeyPositions::keyCodeFromX11(c.evdev + 8), c.keyCode) << c.name;
        EXPECT_EQ(KeyPositions::keyCodeFromQtKey(c.qtKey), c.keyCode) << c.name;
    }
    EXPECT_EQ(KeyPositions::keyCodeFromQtKey(Qt::Key_Backtab), 48u) << "Shift+Tab is still the Tab key";
    EXPECT_FALSE(KeyPositions::evdevFromKeyCode(52).has_value()) << "a gap of the table";
    // 3 lies below the offset of 8. Taking 8 from it in unsigned arithmetic would wrap round to a
    // huge number, so the lookup has to answer with nothing.
    EXPECT_FALSE(KeyPositions::keyCodeFromX11(3).has_value());
    EXPECT_FALSE(KeyPositions::keyCodeFromQtKey(Qt::Key_Control).has_value()) << "a modifier alone is no key";
}

TEST(KeyPositionsTest, EveryPositionIsListedOnceEachWay) {
    std::set<uint32_t> evdevs;
    for (uint32_t keyCode = 0; keyCode < 256; ++keyCode) {
        const auto evdev = KeyPositions::evdevFromKeyCode(keyCode);
        if (!evdev) continue;
        // The second member of the insert result is false when the evdev code was seen before. Two
        // key codes sharing one evdev code would leave the way back ambiguous.
        EXPECT_TRUE(evdevs.insert(*evdev).second) << "evdev " << *evdev << " twice";
        EXPECT_EQ(KeyPositions::keyCodeFromEvdev(*evdev), keyCode);
    }
}

TEST(KeyPositionsTest, OnlyTheFunctionKeysTypeNothing) {
    // F1 to F20 in order.
    const std::set<uint32_t> functionKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                          103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
    // A set drops duplicates silently, so a number typed twice above would show up here as fewer
    // than twenty.
    ASSERT_EQ(functionKeys.size(), 20u);
    // Gaps of the table are asked about too: 52 has no evdev code, yet typesNothing must still be
    // false for it.
    for (uint32_t keyCode = 0; keyCode < 256; ++keyCode)
        EXPECT_EQ(KeyPositions::typesNothing(keyCode), functionKeys.contains(keyCode)) << keyCode;
}

}  // namespace
