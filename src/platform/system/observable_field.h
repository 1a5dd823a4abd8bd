#pragma once

#include "platform/system/main_thread.h"

#include <QObject>

#include <concepts>
#include <source_location>
#include <type_traits>

// The one way a main-thread model sets an observable field: asserts the main
// thread, and when `value` differs from `field`, assigns it and emits
// `changed` on `owner` with the new value. Assigning the current value again
// announces nothing. Whether the field changed.
//
//     void Model::setZoom(double value) { setField(this, zoom_, value, &Model::zoomChanged); }
template <typename Owner, typename T, typename Value, typename Signal>
bool setField(Owner* owner, T& field, Value&& value, Signal changed,
              std::source_location where = std::source_location::current()) {
    assertMainThread(where);
    if (field == value) return false;
    field = std::forward<Value>(value);
    Q_EMIT (owner->*changed)(field);
    return true;
}

// The same, where `same` says whether two values are one: for a field whose
// `==` costs more than a repeated announcement (a picture compared pixel by
// pixel where every new render is a new picture).
template <typename Owner, typename T, typename Value, typename Signal, typename Same>
    requires std::predicate<const Same&, const T&, const std::remove_cvref_t<Value>&>
bool setField(Owner* owner, T& field, Value&& value, Signal changed, const Same& same,
              std::source_location where = std::source_location::current()) {
    assertMainThread(where);
    if (same(field, value)) return false;
    field = std::forward<Value>(value);
    Q_EMIT (owner->*changed)(field);
    return true;
}

// The same for one entry of a keyed set (a stored shortcut per action), whose
// signal names the entry that changed rather than carrying its value: when
// `value` differs from `entry`, assigns it and emits `changed` with `key`.
template <typename Owner, typename Key, typename T, typename Value, typename Signal>
bool setEntry(Owner* owner, const Key& key, T& entry, Value&& value, Signal changed,
              std::source_location where = std::source_location::current()) {
    assertMainThread(where);
    if (entry == value) return false;
    entry = std::forward<Value>(value);
    Q_EMIT (owner->*changed)(key);
    return true;
}
