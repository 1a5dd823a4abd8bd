#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// A thread-safe list of callbacks fed from one producer thread. publish()
// calls every subscriber on the producer's thread, in subscription order.
// Ending a subscription waits for a delivery in progress on another thread,
// so once it returns the callback is never called again; a subscriber may end
// its own subscription from inside its callback. Subscribers must not block
// on the thread that ends subscriptions.
template <typename Value>
class SubscriberList {
public:
    using Callback = std::function<void(const Value&)>;

private:
    struct Entry {
        unsigned long id;
        Callback callback;
    };
    struct State {
        // Recursive: a callback may subscribe or unsubscribe on the delivering thread.
        mutable std::recursive_mutex mutex;
        std::vector<Entry> entries;
        unsigned long lastId = 0;

        bool isSubscribed(unsigned long id) const {
            for (const auto& entry : entries)
                if (entry.id == id) return true;
            return false;
        }
        void remove(unsigned long id) {
            std::lock_guard lock(mutex);
            std::erase_if(entries, [id](const Entry& entry) { return entry.id == id; });
        }
    };

public:

    // Ends its subscription when destroyed or reset; movable, not copyable.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept { swap(other); }
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                reset();
                swap(other);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        void reset() {
            if (auto state = state_.lock()) state->remove(id_);
            state_.reset();
        }
        bool isActive() const { return !state_.expired(); }

    private:
        friend class SubscriberList;
        Subscription(std::weak_ptr<State> state, unsigned long id)
            : state_(std::move(state)), id_(id) {}
        void swap(Subscription& other) {
            std::swap(state_, other.state_);
            std::swap(id_, other.id_);
        }

        std::weak_ptr<State> state_;
        unsigned long id_ = 0;
    };

    SubscriberList() : state_(std::make_shared<State>()) {}

    [[nodiscard]] Subscription subscribe(Callback callback) {
        std::lock_guard lock(state_->mutex);
        const unsigned long id = ++state_->lastId;
        state_->entries.push_back({id, std::move(callback)});
        return Subscription(state_, id);
    }

    void publish(const Value& value) const {
        std::lock_guard lock(state_->mutex);
        const auto entries = state_->entries;  // a callback may unsubscribe itself
        for (const auto& entry : entries) {
            if (state_->isSubscribed(entry.id)) entry.callback(value);
        }
    }

    std::size_t subscriberCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->entries.size();
    }

private:
    std::shared_ptr<State> state_;
};
