#pragma once

#include <Qt>

#include <cstdint>
#include <optional>
#include <string_view>

// Stored shortcuts name a key by its position on an ANSI keyboard (the
// virtual key codes of the other desktop the settings file is shared with:
// 0 is A, 8 is C, 53 Escape, 122 F1). The X server names positions by evdev
// code plus 8. Both sides name positions, not characters, so a binding keeps
// its key under any keyboard layout.
namespace KeyPositions {

// The modifier bits of a stored combination and the keys they stand for here:
// the command key is Ctrl, option Alt (Mod1), control Super (Mod4).
inline constexpr uint32_t kCtrl = 0x100;
inline constexpr uint32_t kShift = 0x200;
inline constexpr uint32_t kAlt = 0x800;
inline constexpr uint32_t kSuper = 0x1000;

// The evdev code of a stored key code; none for a position this desktop has
// no key for.
std::optional<uint32_t> evdevFromKeyCode(uint32_t keyCode);
// The stored key code of an evdev code; none when the table has no such key.
std::optional<uint32_t> keyCodeFromEvdev(uint32_t evdev);

// The X server's key code (evdev + 8) of a stored key code.
std::optional<uint8_t> x11FromKeyCode(uint32_t keyCode);
// The stored key code of the X server's key code.
std::optional<uint32_t> keyCodeFromX11(uint32_t x11KeyCode);

// The stored key code of a toolkit key, for key events that carry no scan
// code (synthetic events, the offscreen platform): letters, digits, the
// punctuation of the main block, Return, Tab, Space, Backspace, Escape,
// Delete, F1 to F20, the arrows and the paging keys.
std::optional<uint32_t> keyCodeFromQtKey(Qt::Key key);

// The XKB name of the symbol the key at a stored position gives on a US
// layout without modifiers ("c", "4", "Return", "space", "F1"), as the
// shared shortcuts notation of the desktop portals writes keys; none for a
// position this desktop has no key for.
std::optional<std::string_view> keysymName(uint32_t keyCode);

// Whether the key types nothing (F1 to F20): the only keys that may be
// taken with Shift alone without robbing every application of a character.
bool typesNothing(uint32_t keyCode);

}  // namespace KeyPositions
