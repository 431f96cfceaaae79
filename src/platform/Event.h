#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace nolvi {

// A multicast listener list. Listeners may add or remove listeners while it is being invoked:
// invocation walks a snapshot, and a listener removed meanwhile is skipped.
// Listeners belong to the object that holds the event, not to its value: a copy (a cloned
// component) starts with none, and assigning one event to another keeps the target's own.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Event() = default;
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;
    ~Event() = default;

    Token Add(Handler h) {
        Token t = ++next_;
        handlers_.push_back({t, std::make_shared<Handler>(std::move(h))});
        return t;
    }
    void Remove(Token t) {
        std::erase_if(handlers_, [t](const Entry& e) { return e.token == t; });
    }
    void RemoveAll() { handlers_.clear(); }
    bool Empty() const { return handlers_.empty(); }
    std::size_t Count() const { return handlers_.size(); }

    void Invoke(Args... args) const {
        auto snapshot = handlers_;
        for (const auto& e : snapshot) {
            if (!Contains(e.token)) continue;
            (*e.fn)(args...);
        }
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

private:
    struct Entry {
        Token token;
        std::shared_ptr<Handler> fn;
    };
    bool Contains(Token t) const {
        for (const auto& e : handlers_)
            if (e.token == t) return true;
        return false;
    }
    std::vector<Entry> handlers_;
    Token next_ = 0;
};

// A listener list that may be changed from any thread: each change swaps in a new list, so an
// invocation walks the list as it was when it began and no concurrent change is lost. A
// listener removed during an invocation may still be called by that invocation.
template <class... Args>
class ConcurrentEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Handler h) {
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<List>(*list_);
        const Token t = ++next_;
        next->push_back({t, std::make_shared<const Handler>(std::move(h))});
        list_ = std::move(next);
        return t;
    }
    void Remove(Token t) {
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<List>(*list_);
        std::erase_if(*next, [t](const Entry& e) { return e.token == t; });
        list_ = std::move(next);
    }
    void RemoveAll() {
        std::lock_guard lock(mutex_);
        list_ = std::make_shared<const List>();
    }
    std::size_t Count() const { return Snapshot()->size(); }
    bool Empty() const { return Count() == 0; }

    void Invoke(Args... args) const {
        const auto snapshot = Snapshot();
        for (const auto& e : *snapshot) (*e.fn)(args...);
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

private:
    struct Entry {
        Token token;
        std::shared_ptr<const Handler> fn;
    };
    using List = std::vector<Entry>;
    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard lock(mutex_);
        return list_;
    }
    mutable std::mutex mutex_;
    std::shared_ptr<const List> list_ = std::make_shared<const List>();
    Token next_ = 0;
};

}  // namespace nolvi
