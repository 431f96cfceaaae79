/*
 * Keeps delayed calls and running coroutines and releases them as a clock moves on. The scheduler
 * only reads that clock, so it has to be advanced elsewhere between frames, or frame-based waits
 * do not come due. Each started coroutine has one RoutineTask, which carries its current wait from
 * the co_await to the phase method that ends it.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Routine.h"

namespace nolvi {

class Clock;
class Component;
class Scheduler;

struct RoutineTask {
    enum class WaitKind { None, Seconds, RealSeconds, NextFrame, EndOfFrame, Until };
    Scheduler* scheduler = nullptr;
    Component* owner = nullptr;
    std::string name;
    Routine routine;
    std::coroutine_handle<> leaf;  // the innermost routine, resumed next
    WaitKind wait = WaitKind::None;
    // Measured on the clock that wait names: scaled time for Seconds, unscaled time for
    // RealSeconds.
    double until = 0;
    // The frame in which the wait was asked; for EndOfFrame, the first frame whose end may resume
    // it.
    std::int64_t frame = 0;
    std::function<bool()> predicate;
    bool finished = false;
    bool cancelled = false;
    // True while the coroutine executes; its frame must not be destroyed then.
    bool running = false;
};

// Timed tasks and step routines, resumed once per frame after Update.
class Scheduler {
public:
    explicit Scheduler(const Clock& clock) : clock_(clock) {}
    ~Scheduler();

    // Timed tasks. A negative period means run once.
    void Invoke(Component* owner, const std::string& name, double delay, std::function<void()> fn);
    void InvokeRepeating(Component* owner, const std::string& name, double first, double period,
                         std::function<void()> fn);
    void CancelInvoke(Component* owner, const std::string& name);
    void CancelAllInvokes(Component* owner);
    bool IsInvoking(const Component* owner, const std::string& name) const;

    // Step routines: runs the routine at once up to its first wait.
    RoutineHandle Start(Component* owner, Routine routine, const std::string& name);
    void Stop(RoutineTask* task);
    void StopByName(Component* owner, const std::string& name);
    void StopAllRoutines(Component* owner);

    // Frame phases.
    void RunTimers();
    void RunRoutines();
    void RunEndOfFrame();

    const Clock& GetClock() const { return clock_; }
    bool InEndOfFrame() const { return inEndOfFrame_; }
    // Counts cancelled timers too, until Compact removes them.
    std::size_t PendingTimers() const { return timers_.size(); }
    std::size_t RunningRoutines() const { return tasks_.size(); }

private:
    struct Timer {
        Component* owner;
        std::string name;
        double due;
        double period;
        std::function<void()> fn;
        std::uint64_t seq;
        bool cancelled = false;
    };
    void Resume(RoutineTask& task);
    void Finish(const std::shared_ptr<RoutineTask>& task);
    void Compact();

    const Clock& clock_;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<RoutineTask>> tasks_;
    std::uint64_t nextSeq_ = 0;
    // Set by a cancellation; without it Compact returns at once and flagged entries stay listed.
    bool dirty_ = false;
    bool inEndOfFrame_ = false;
};

}  // namespace nolvi
