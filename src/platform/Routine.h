#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace nolvi {

struct RoutineTask;

// A step routine: a C++20 coroutine that the scheduler resumes on later frames.
//   Routine Blink() { for (;;) { co_await Wait(0.5); Toggle(); } }
// A routine may await another routine, which then runs as part of it:
//   co_await Child();
// A failure (an exception) in a child comes out of its co_await, as from a call: uncaught, it
// ends the whole routine, which is logged once with the name it was started under.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(h_); }
    bool Done() const { return !h_ || h_.done(); }
    Handle GetHandle() const { return h_; }

    // Awaiting a routine runs it inside the awaiting one until it ends.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const {
        if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
    }

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Awaitables. Times are seconds of scaled app time unless said otherwise.
struct WaitSeconds {
    double seconds;
    bool realtime = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
inline WaitSeconds Wait(double seconds) {
    return {seconds, false};
}
inline WaitSeconds WaitRealtime(double seconds) {
    return {seconds, true};
}

struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
inline NextFrameAwaiter NextFrame() {
    return {};
}

struct EndOfFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
inline EndOfFrameAwaiter EndOfFrame() {
    return {};
}

struct WaitUntilAwaiter {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
// GCC 12 destroys a lambda made inside a co_await expression twice, which frees what it
// captured by value. Predicates that own something (a shared_ptr, a string) are named first:
//   auto ready = [request] { return request->done; };
//   co_await WaitUntil(ready);
template <class F>
concept SafeInCoAwait =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_reference_t<F>>;

template <class F>
WaitUntilAwaiter WaitUntil(F&& predicate) {
    static_assert(SafeInCoAwait<F>, "name a capturing predicate before co_await (see above)");
    return {std::function<bool()>(predicate)};
}
template <class F>
WaitUntilAwaiter WaitWhile(F&& predicate) {
    static_assert(SafeInCoAwait<F>, "name a capturing predicate before co_await (see above)");
    return {[p = std::function<bool()>(predicate)] { return !p(); }};
}

// A handle to a started routine; empty or expired once the routine ended or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineTask> task) : task_(std::move(task)) {}
    bool Running() const;
    void Stop();
    explicit operator bool() const { return Running(); }
    std::weak_ptr<RoutineTask> Task() const { return task_; }

private:
    std::weak_ptr<RoutineTask> task_;
};

}  // namespace nolvi
