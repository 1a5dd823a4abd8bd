#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace Imaging {

// The last few results of a costly pure function, found again by what they
// were made from. Looks build their colour tables anew for every frame,
// nearly always from the same stages, so a handful of recent ones spares that
// work on every frame of a steady stream. Since a result depends on nothing
// but its key, keeping it changes no pixel. Any thread; a result once kept is
// shared and never changed.
template <class Key, class Value, std::size_t kCapacity = 4>
class RecentResults {
public:
    // The most recent result whose key `matches` accepts, or null.
    template <class Matches>
    std::shared_ptr<const Value> find(Matches&& matches) {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&matches](const Entry& entry) { return matches(entry.key); });
        if (found == entries_.end()) return nullptr;
        std::rotate(entries_.begin(), found, found + 1);
        return entries_.front().value;
    }

    // Keeps `value` as the most recent result, forgetting the oldest beyond capacity.
    void keep(Key key, std::shared_ptr<const Value> value) {
        const std::lock_guard lock(mutex_);
        if (entries_.size() == kCapacity) entries_.pop_back();
        entries_.insert(entries_.begin(), Entry{std::move(key), std::move(value)});
    }

private:
    struct Entry {
        Key key;
        std::shared_ptr<const Value> value;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace Imaging
