#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace nolvi {

// Hand-offs from a receive thread to the main thread. Both sides may call from any thread; one
// lock guards each object, held only to move a value in or out.

// The newest value only: a reader that falls behind skips to the latest.
template <class T>
class LatestValue {
public:
    void Set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // The value set since the last Take, if any.
    std::optional<T> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(value_, std::nullopt);
    }
    bool HasValue() const {
        std::lock_guard lock(mutex_);
        return value_.has_value();
    }

private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

// The newest `capacity` values in arrival order: a push to a full queue drops the oldest, so a
// stalled main thread costs old data, never unbounded memory.
template <class T>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    // False when the oldest value was dropped to make room.
    bool Push(T value) {
        std::lock_guard lock(mutex_);
        bool kept = true;
        if (items_.size() >= capacity_) {
            items_.pop_front();
            ++dropped_;
            kept = false;
        }
        items_.push_back(std::move(value));
        return kept;
    }
    std::optional<T> Pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T v = std::move(items_.front());
        items_.pop_front();
        return v;
    }
    // Everything queued, oldest first, in one lock.
    std::vector<T> Drain() {
        std::lock_guard lock(mutex_);
        std::vector<T> out(std::make_move_iterator(items_.begin()),
                           std::make_move_iterator(items_.end()));
        items_.clear();
        return out;
    }
    std::size_t Size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    // Values dropped so far because the queue was full.
    std::size_t Dropped() const {
        std::lock_guard lock(mutex_);
        return dropped_;
    }
    std::size_t Capacity() const { return capacity_; }

private:
    mutable std::mutex mutex_;
    const std::size_t capacity_;
    std::deque<T> items_;
    std::size_t dropped_ = 0;
};

}  // namespace nolvi
