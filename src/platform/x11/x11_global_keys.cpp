/*
 * Registers passive key grabs on the root window and reports their presses through the callback
 * given to open(). open() sets up the connection and must succeed before grab(), which asks for
 * one grab per lock state and keeps the combination in held_ only when all were granted.
 * readEvents(), run by the socket notifier or a zero timer, passes each queued event to handle(),
 * which looks the key and modifiers up in held_. close() releases everything, and the destructor
 * calls it.
 */
#include "platform/x11/x11_global_keys.h"

#include "platform/keys/key_positions.h"
#include "platform/x11/x11_connection.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb_keysyms.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcKeys, "com.renholt.tamsel.hotkeys")

constexpr uint32_t kNumLockKeysym = 0xff7f;  // XK_Num_Lock
// The modifiers a press is compared on. Lock bits, the remaining modifiers and the pointer-button
// bits of an event's state are dropped.
constexpr uint16_t kMatchedModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// The X modifier mask of stored modifier bits.
uint16_t x11Modifiers(uint32_t modifiers) {
    uint16_t mask = 0;
    if (modifiers & KeyPositions::kCtrl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & KeyPositions::kAlt) mask |= XCB_MOD_MASK_1;
    if (modifiers & KeyPositions::kShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & KeyPositions::kSuper) mask |= XCB_MOD_MASK_4;
    return mask;
}

// Asks the server to report a held key as one press followed by presses
// without releases, instead of release-press pairs, so that repeats can be
// told from new presses. Without XKB a held key fires again at each repeat.
void detectAutoRepeat(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present) {
        qCWarning(lcKeys) << "The X server has no XKB: a held shortcut repeats";
        return;
    }
    // The server refuses a client's other XKB requests until it has sent this one.
    const XcbReply<xcb_xkb_use_extension_reply_t> use(
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || !use->supported) return;
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    // The first `flag` selects what to change, the second is its new value. The reply carries the
    // flags now in force, which is how a refusal shows.
    const XcbReply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    if (!flags || !(flags->value & flag)) qCWarning(lcKeys) << "Detectable auto-repeat was refused";
}

// The modifier bit the Num Lock key sets in this server's modifier map.
uint16_t numLockBit(xcb_connection_t* c) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols) return 0;
    // A keysym can sit on several keys, so this is a list, ended by XCB_NO_SYMBOL.
    const std::unique_ptr<xcb_keycode_t, XcbFree> codes(xcb_key_symbols_get_keycode(symbols, kNumLockKeysym));
    xcb_key_symbols_free(symbols);
    if (!codes) return 0;
    const XcbReply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!map) return 0;
    // The map is eight rows of keycodes_per_modifier entries, one row per modifier bit. With four
    // entries a row, Num Lock's keycode at index 17 is in row 4, which gives 1 << 4 = 0x10, Mod2.
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int slot = 0; slot < perModifier; ++slot) {
            const xcb_keycode_t key = keys[modifier * perModifier + slot];
            if (key == XCB_NO_SYMBOL) continue;
            for (const xcb_keycode_t* code = codes.get(); *code != XCB_NO_SYMBOL; ++code) {
                if (*code == key) return static_cast<uint16_t>(1u << modifier);
            }
        }
    }
    return 0;
}
}  // namespace

X11GlobalKeys::X11GlobalKeys(QByteArray display) : display_(std::move(display)) {}

X11GlobalKeys::~X11GlobalKeys() { close(); }

std::expected<void, KeyGrabError> X11GlobalKeys::open(Pressed pressed) {
    // Already open: the connection and its grabs stay, and only the callback is replaced.
    if (connection_) {
        pressed_ = std::move(pressed);
        return {};
    }
    auto connection = X11Connection::open(display_);
    if (!connection) {
        qCWarning(lcKeys).noquote() << connection.error().errorDescription();
        return std::unexpected(KeyGrabError::noConnection);
    }
    connection_ = std::move(*connection);
    xcb_connection_t* c = connection_->get();
    detectAutoRepeat(c);
    numLock_ = numLockBit(c);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    // The notifier is both sender and context, so destroying it in close() also ends the calls to
    // readEvents().
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
    pressed_ = std::move(pressed);
    return {};
}

// Two states, or four when Num Lock has a bit of its own. With Num Lock on Mod2 they are 0x00,
// 0x02, 0x10 and 0x12.
std::vector<uint16_t> X11GlobalKeys::lockStates() const {
    std::vector<uint16_t> states{0, XCB_MOD_MASK_LOCK};
    if (numLock_ != 0 && numLock_ != XCB_MOD_MASK_LOCK) {
        states.push_back(numLock_);
        states.push_back(static_cast<uint16_t>(numLock_ | XCB_MOD_MASK_LOCK));
    }
    return states;
}

std::expected<void, KeyGrabError> X11GlobalKeys::grab(const KeyCombination& combination) {
    if (!connection_) return std::unexpected(KeyGrabError::noConnection);
    const std::optional<uint8_t> key = KeyPositions::x11FromKeyCode(combination.keyCode);
    if (!key) return std::unexpected(KeyGrabError::noSuchKey);
    xcb_connection_t* c = connection_->get();
    Held held{combination.id, *key, x11Modifiers(combination.modifiers), {}};
    std::vector<std::pair<uint16_t, xcb_void_cookie_t>> requests;
    // All requests go out before any answer is awaited, so the grabs share a round trip.
    for (const uint16_t locks : lockStates()) {
        requests.emplace_back(locks, xcb_grab_key_checked(c, 0, connection_->root(), held.modifiers | locks, held.key,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (const auto& [locks, cookie] : requests) {
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
        if (error) {
            refused = true;  // BadAccess: another client holds this state of the combination
        } else {
            // Only granted states are noted, so undoing a refused combination releases exactly
            // what we got.
            held.lockStates.push_back(locks);
        }
    }
    // Checking the replies may have read events into XCB's queue, where the
    // socket notifier does not see them.
    QTimer::singleShot(0, notifier_.get(), [this] { readEvents(); });
    // All or nothing: a combination that worked only with some lock keys on is given up whole.
    if (refused) {
        ungrab(held);
        roundTrip();
        return std::unexpected(KeyGrabError::taken);
    }
    held_.push_back(std::move(held));
    return {};
}

// The requests are only buffered here. Both callers follow with roundTrip(), which sends them and
// waits until they have taken effect.
void X11GlobalKeys::ungrab(const Held& held) {
    for (const uint16_t locks : held.lockStates)
        xcb_ungrab_key(connection_->get(), held.key, connection_->root(), held.modifiers | locks);
}

void X11GlobalKeys::close() {
    // Makes a second close(), or the destructor after one, do nothing.
    if (!connection_) return;
    for (const Held& held : held_) ungrab(held);
    held_.clear();
    down_.clear();
    // The server has let go of every key once this returns, so another client
    // can take them at once.
    roundTrip();
    // The notifier goes first, as it watches a descriptor that belongs to the connection.
    notifier_.reset();
    connection_.reset();
    pressed_ = {};
}

// The focus itself is of no interest. The server handles a client's requests in order, so once
// this answer is here, everything sent before it has been carried out.
void X11GlobalKeys::roundTrip() const {
    xcb_connection_t* c = connection_->get();
    const XcbReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11GlobalKeys::readEvents() {
    if (!connection_) return;
    xcb_connection_t* c = connection_->get();
    while (connection_) {
        const XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(c));
        if (!event) break;
        handle(*event);
    }
    if (connection_ && xcb_connection_has_error(c)) {
        qCWarning(lcKeys) << "The X connection of the shortcuts broke";
        // A socket at its end stays readable, so an enabled notifier would fire again and again.
        notifier_->setEnabled(false);
    }
}

void X11GlobalKeys::handle(const xcb_generic_event_t& event) {
    // The top bit marks events sent by another client through SendEvent; without the mask their
    // type would match no constant.
    const uint8_t type = event.response_type & 0x7f;
    if (type == XCB_KEY_RELEASE) {
        down_.erase(reinterpret_cast<const xcb_key_release_event_t&>(event).detail);
        return;
    }
    if (type != XCB_KEY_PRESS) return;
    const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
    // A key still down: the server's auto-repeat.
    if (!down_.insert(press.detail).second) return;
    // With Num Lock on Mod2, Ctrl+Alt arrives as state 0x1c and is compared as 0x0c, so one Held
    // entry serves all its lock states.
    const uint16_t modifiers = press.state & kMatchedModifiers;
    const auto found = std::ranges::find_if(
        held_, [&](const Held& held) { return held.key == press.detail && held.modifiers == modifiers; });
    if (found != held_.end() && pressed_) pressed_(found->id);
}
