/*
 * Translates key positions between the stored key codes, Linux input codes, X11 key codes, Qt keys
 * and X keysym names. One table, kPositions, holds a row for each known position, and the lookups
 * search it from the start and answer nothing when no row matches. The X11 functions go through
 * the Linux code with a fixed offset, and keysymName() goes through the row's Qt key. Nothing here
 * changes after compilation, so there is no state to set up.
 */
#include "platform/keys/key_positions.h"

#include <array>

namespace {

// No stored code, Linux code or Qt key appears in two rows, which is what lets a translation there
// and back return the same value. A new row must keep to that, as the searches stop at the first
// match. It also needs a name in keysymOf(), and typesNothing() must be extended if it is another
// function key.
struct Position {
    uint32_t keyCode;  // the stored (ANSI virtual) key code
    uint32_t evdev;    // the Linux input code of the same position
    Qt::Key qtKey;     // the toolkit key that position gives without modifiers
};

// Letters, digits and punctuation of the main block, then the named keys.
constexpr std::array kPositions{
    Position{0, 30, Qt::Key_A},    Position{1, 31, Qt::Key_S},    Position{2, 32, Qt::Key_D},
    Position{3, 33, Qt::Key_F},    Position{4, 35, Qt::Key_H},    Position{5, 34, Qt::Key_G},
    Position{6, 44, Qt::Key_Z},    Position{7, 45, Qt::Key_X},    Position{8, 46, Qt::Key_C},
    Position{9, 47, Qt::Key_V},    Position{11, 48, Qt::Key_B},   Position{12, 16, Qt::Key_Q},
    Position{13, 17, Qt::Key_W},   Position{14, 18, Qt::Key_E},   Position{15, 19, Qt::Key_R},
    Position{16, 21, Qt::Key_Y},   Position{17, 20, Qt::Key_T},   Position{18, 2, Qt::Key_1},
    Position{19, 3, Qt::Key_2},    Position{20, 4, Qt::Key_3},    Position{21, 5, Qt::Key_4},
    Position{22, 7, Qt::Key_6},    Position{23, 6, Qt::Key_5},    Position{24, 13, Qt::Key_Equal},
    Position{25, 10, Qt::Key_9},   Position{26, 8, Qt::Key_7},    Position{27, 12, Qt::Key_Minus},
    Position{28, 9, Qt::Key_8},    Position{29, 11, Qt::Key_0},   Position{30, 27, Qt::Key_BracketRight},
    Position{31, 24, Qt::Key_O},   Position{32, 22, Qt::Key_U},   Position{33, 26, Qt::Key_BracketLeft},
    Position{34, 23, Qt::Key_I},   Position{35, 25, Qt::Key_P},   Position{36, 28, Qt::Key_Return},
    Position{37, 38, Qt::Key_L},   Position{38, 36, Qt::Key_J},   Position{39, 40, Qt::Key_Apostrophe},
    Position{40, 37, Qt::Key_K},   Position{41, 39, Qt::Key_Semicolon}, Position{42, 43, Qt::Key_Backslash},
    Position{43, 51, Qt::Key_Comma}, Position{44, 53, Qt::Key_Slash}, Position{45, 49, Qt::Key_N},
    Position{46, 50, Qt::Key_M},   Position{47, 52, Qt::Key_Period}, Position{48, 15, Qt::Key_Tab},
    Position{49, 57, Qt::Key_Space}, Position{50, 41, Qt::Key_QuoteLeft},
    // The key the other desktop calls Delete sits where Backspace is.
    Position{51, 14, Qt::Key_Backspace}, Position{53, 1, Qt::Key_Escape},
    Position{117, 111, Qt::Key_Delete}, Position{114, 110, Qt::Key_Insert},
    Position{122, 59, Qt::Key_F1},  Position{120, 60, Qt::Key_F2},  Position{99, 61, Qt::Key_F3},
    Position{118, 62, Qt::Key_F4},  Position{96, 63, Qt::Key_F5},   Position{97, 64, Qt::Key_F6},
    Position{98, 65, Qt::Key_F7},   Position{100, 66, Qt::Key_F8},  Position{101, 67, Qt::Key_F9},
    Position{109, 68, Qt::Key_F10}, Position{103, 87, Qt::Key_F11}, Position{111, 88, Qt::Key_F12},
    Position{105, 183, Qt::Key_F13}, Position{107, 184, Qt::Key_F14}, Position{113, 185, Qt::Key_F15},
    Position{106, 186, Qt::Key_F16}, Position{64, 187, Qt::Key_F17}, Position{79, 188, Qt::Key_F18},
    Position{80, 189, Qt::Key_F19}, Position{90, 190, Qt::Key_F20},
    Position{123, 105, Qt::Key_Left}, Position{124, 106, Qt::Key_Right}, Position{125, 108, Qt::Key_Down},
    Position{126, 103, Qt::Key_Up},  Position{115, 102, Qt::Key_Home}, Position{119, 107, Qt::Key_End},
    Position{116, 104, Qt::Key_PageUp}, Position{121, 109, Qt::Key_PageDown},
};

// X11 key codes on Linux are the input codes moved up by 8, as X reserves the codes below that:
// the A position is 30 in Linux and 38 in X11.
constexpr uint32_t kX11Offset = 8;

// The views returned point into string literals and so stay valid after the call. A letter or
// digit is a one-character slice of a longer literal with no null after it, so its data() must not
// be passed on as a C string.
std::string_view keysymOf(Qt::Key key) {
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
    constexpr std::string_view kDigits = "0123456789";
    constexpr std::array<std::string_view, 20> kFunctionKeys{"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",
                                                             "F8",  "F9",  "F10", "F11", "F12", "F13", "F14",
                                                             "F15", "F16", "F17", "F18", "F19", "F20"};
    // Qt numbers its letters, digits and function keys consecutively, so the distance from the
    // first is the index: Key_C - Key_A is 2, which gives "c". The name is lower case because the
    // keysym "C" stands for the shifted letter.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return kLetters.substr(std::size_t(key - Qt::Key_A), 1);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return kDigits.substr(std::size_t(key - Qt::Key_0), 1);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20) return kFunctionKeys.at(std::size_t(key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Equal: return "equal";
    case Qt::Key_Minus: return "minus";
    case Qt::Key_BracketRight: return "bracketright";
    case Qt::Key_BracketLeft: return "bracketleft";
    case Qt::Key_Apostrophe: return "apostrophe";
    case Qt::Key_Semicolon: return "semicolon";
    case Qt::Key_Backslash: return "backslash";
    case Qt::Key_Comma: return "comma";
    case Qt::Key_Slash: return "slash";
    case Qt::Key_Period: return "period";
    // X calls the unshifted backquote "grave"; "quoteleft" is only an older alias for it.
    case Qt::Key_QuoteLeft: return "grave";
    case Qt::Key_Return: return "Return";
    case Qt::Key_Tab: return "Tab";
    case Qt::Key_Space: return "space";
    case Qt::Key_Backspace: return "BackSpace";
    case Qt::Key_Escape: return "Escape";
    case Qt::Key_Delete: return "Delete";
    case Qt::Key_Insert: return "Insert";
    case Qt::Key_Left: return "Left";
    case Qt::Key_Right: return "Right";
    case Qt::Key_Down: return "Down";
    case Qt::Key_Up: return "Up";
    case Qt::Key_Home: return "Home";
    case Qt::Key_End: return "End";
    case Qt::Key_PageUp: return "Page_Up";
    case Qt::Key_PageDown: return "Page_Down";
    // An empty view means that the key has no name here; keysymName() turns it into nullopt.
    default: return {};
    }
}

}  // namespace

namespace KeyPositions {

// An empty optional is the only sign of an unknown key, because 0 is a real stored code, that of
// the A position.
std::optional<uint32_t> evdevFromKeyCode(uint32_t keyCode) {
    for (const Position& position : kPositions) {
        if (position.keyCode == keyCode) return position.evdev;
    }
    return std::nullopt;
}

std::optional<uint32_t> keyCodeFromEvdev(uint32_t evdev) {
    for (const Position& position : kPositions) {
        if (position.evdev == evdev) return position.keyCode;
    }
    return std::nullopt;
}

std::optional<uint8_t> x11FromKeyCode(uint32_t keyCode) {
    const std::optional<uint32_t> evdev = evdevFromKeyCode(keyCode);
    // An X11 key code has to fit in eight bits. The highest input code in the table, 190, gives
    // 198, so the limit matters only for rows with codes above 247.
    if (!evdev || *evdev + kX11Offset > 255) return std::nullopt;
    return static_cast<uint8_t>(*evdev + kX11Offset);
}

std::optional<uint32_t> keyCodeFromX11(uint32_t x11KeyCode) {
    // Without this check the unsigned subtraction below would wrap round to a huge number. Code 38
    // becomes 30 and so stored code 0.
    if (x11KeyCode < kX11Offset) return std::nullopt;
    return keyCodeFromEvdev(x11KeyCode - kX11Offset);
}

// Matches the key a position gives without modifiers, so a shifted symbol such as Key_Exclam finds
// no row and gives nothing.
std::optional<uint32_t> keyCodeFromQtKey(Qt::Key key) {
    // Shift+Tab and the keypad's Enter arrive under keys of their own.
    if (key == Qt::Key_Backtab) key = Qt::Key_Tab;
    // The keypad's Enter therefore shares stored code 36 with the main Return key, and the two
    // cannot be told apart afterwards.
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    for (const Position& position : kPositions) {
        if (position.qtKey == key) return position.keyCode;
    }
    return std::nullopt;
}

std::optional<std::string_view> keysymName(uint32_t keyCode) {
    for (const Position& position : kPositions) {
        // Stored codes are unique, so the first row that passes this test settles the answer
        // either way.
        if (position.keyCode != keyCode) continue;
        const std::string_view name = keysymOf(position.qtKey);
        // Guards against a row whose Qt key was given no name in keysymOf(); every present row has
        // one.
        if (name.empty()) return std::nullopt;
        return name;
    }
    return std::nullopt;
}

// True for F1 to F20 only. Other keys that produce no character, such as Escape, the arrows and
// Home, answer false, and so does a code without a row.
bool typesNothing(uint32_t keyCode) {
    const std::optional<uint32_t> evdev = evdevFromKeyCode(keyCode);
    if (!evdev) return false;
    // The function keys lie in separate runs of input codes: F1 to F10 are 59 to 68, F11 and F12
    // are 87 and 88, and F13 to F20 are 183 to 190. Stored code 122, for example, becomes 59 and
    // passes.
    return (*evdev >= 59 && *evdev <= 68) || *evdev == 87 || *evdev == 88 || (*evdev >= 183 && *evdev <= 190);
}

}  // namespace KeyPositions
