/*
 * Runs delayed calls and coroutines frame by frame: RunTimers, RunRoutines and RunEndOfFrame each
 * pick out what is due against the clock. A co_await writes its wait into the RoutineTask that a
 * whole chain of nested routines shares, and the phase methods read it back to decide when to
 * resume the innermost one. Callbacks may add, stop or cancel work during a pass, so a pass walks
 * a snapshot of its list, skips flagged entries and lets Compact sweep at the end.
 */
#include "platform/Scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/Clock.h"
#include "platform/Log.h"

namespace nolvi {

namespace {
// Frame times are summed in binary floating point; a wait of 0.5 s after sixty 1/120 s frames
// must count as elapsed.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// --- Routine plumbing -------------------------------------------------------------------------

namespace {
// Rethrowing is the way to reach the text behind an exception_ptr; what does not derive from
// std::exception gets a fixed wording.
void LogFailure(const RoutineTask* task, const std::exception_ptr& error) {
    std::string what;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "an unknown exception";
    }
    const std::string name = task && !task->name.empty() ? task->name : "(unnamed)";
    Log::Exception("Routine " + name + " failed: " + what);
}
}  // namespace

// Runs when a routine's body has ended, by return or by exception. With a parent waiting, leaf
// goes back to the parent before control does, so that the parent's next wait resumes the parent
// and not this ended frame. Without one the whole task is finished, and the noop handle hands
// control back to Scheduler::Resume, whose caller destroys the frame.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    // The awaiting routine resumes and meets a failure in its co_await (Routine::await_resume).
    if (p.continuation) {
        if (p.task) p.task->leaf = p.continuation;
        return p.continuation;
    }
    if (p.task) p.task->finished = true;
    if (p.error) LogFailure(p.task, p.error);
    return std::noop_coroutine();
}

// Only stores the exception: the coroutine goes on to its final suspend, where the error is left
// for the parent's co_await or logged.
void Routine::promise_type::unhandled_exception() {
    error = std::current_exception();
}

// The child borrows the parent's task, so a wait deep in the chain lands where the scheduler
// looks. Returning the child's handle starts it at once, within the same resume.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    auto& child = h_.promise();
    child.task = parent.promise().task;
    child.continuation = parent;
    if (child.task) child.task->leaf = h_;
    return h_;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto* task = h.promise().task;
    if (!task) return;
    const Clock& c = task->scheduler->GetClock();
    task->wait = realtime ? RoutineTask::WaitKind::RealSeconds : RoutineTask::WaitKind::Seconds;
    task->until = (realtime ? c.UnscaledTime() : c.Time()) + seconds;
    // Kept along with the deadline, so that even Wait(0) resumes no earlier than the next frame.
    task->frame = c.FrameCount();
}

void NextFrameAwaiter::await_suspend(Routine::Handle h) const noexcept {
    auto* task = h.promise().task;
    if (!task) return;
    task->wait = RoutineTask::WaitKind::NextFrame;
    task->frame = task->scheduler->GetClock().FrameCount();
}

void EndOfFrameAwaiter::await_suspend(Routine::Handle h) const noexcept {
    auto* task = h.promise().task;
    if (!task) return;
    task->wait = RoutineTask::WaitKind::EndOfFrame;
    // Asked during the end-of-frame pass: the end of the next frame.
    task->frame =
        task->scheduler->GetClock().FrameCount() + (task->scheduler->InEndOfFrame() ? 1 : 0);
}

void WaitUntilAwaiter::await_suspend(Routine::Handle h) noexcept {
    auto* task = h.promise().task;
    if (!task) return;
    task->wait = RoutineTask::WaitKind::Until;
    task->predicate = std::move(predicate);
}

bool RoutineHandle::Running() const {
    auto t = task_.lock();
    return t && !t->finished && !t->cancelled;
}

void RoutineHandle::Stop() {
    if (auto t = task_.lock()) t->scheduler->Stop(t.get());
    task_.reset();
}

// --- Scheduler --------------------------------------------------------------------------------

Scheduler::~Scheduler() {
    // Frames are destroyed here; nothing is resumed.
    tasks_.clear();
}

void Scheduler::Invoke(Component* owner, const std::string& name, double delay,
                       std::function<void()> fn) {
    InvokeRepeating(owner, name, delay, -1, std::move(fn));
}

void Scheduler::InvokeRepeating(Component* owner, const std::string& name, double first,
                                double period, std::function<void()> fn) {
    timers_.push_back(std::make_shared<Timer>(Timer{
        owner, name, clock_.Time() + std::max(0.0, first), period, std::move(fn), nextSeq_++}));
}

// Flagged, not erased: RunTimers may be walking a snapshot that holds these timers, and it checks
// the flag before each call.
void Scheduler::CancelInvoke(Component* owner, const std::string& name) {
    for (auto& t : timers_)
        if (t->owner == owner && t->name == name) t->cancelled = true;
    dirty_ = true;
}

void Scheduler::CancelAllInvokes(Component* owner) {
    for (auto& t : timers_)
        if (t->owner == owner) t->cancelled = true;
    dirty_ = true;
}

bool Scheduler::IsInvoking(const Component* owner, const std::string& name) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const auto& t) {
        return !t->cancelled && t->owner == owner && t->name == name;
    });
}

void Scheduler::RunTimers() {
    const double now = clock_.Time() + kTimeEpsilon;
    // Timers added while running wait for a later frame.
    auto snapshot = timers_;
    for (auto& t : snapshot) {
        if (t->cancelled || t->due > now) continue;
        if (t->period < 0) {
            t->cancelled = true;
            dirty_ = true;
        } else {
            // Missed periods are dropped, not caught up: with period 0.5, due 1.0 and the time at
            // 3.2, due becomes 1.5, which has passed, so the next run is set for 3.7.
            t->due += std::max(t->period, 1e-6);
            if (t->due <= now) t->due = clock_.Time() + t->period;
        }
        auto fn = t->fn;  // the timer may be cancelled, and its function released, by fn itself
        fn();
    }
    Compact();
}

// The task pointer goes into the promise before the first resume, because the awaitables reached
// there read it. A routine that ends or stops itself in this first run is torn down here, and the
// caller gets an empty handle.
RoutineHandle Scheduler::Start(Component* owner, Routine routine, const std::string& name) {
    if (!routine.Valid()) return {};
    auto task = std::make_shared<RoutineTask>();
    task->scheduler = this;
    task->owner = owner;
    task->name = name;
    task->leaf = routine.GetHandle();
    routine.GetHandle().promise().task = task.get();
    task->routine = std::move(routine);
    tasks_.push_back(task);
    Resume(*task);
    if (task->finished || task->cancelled) {
        Finish(task);
        return {};
    }
    return RoutineHandle(task);
}

// The old wait is cleared before resuming, as the routine writes its next one while it runs. While
// running is set, Stop leaves the frame alone, since destroying a coroutine that is executing is
// undefined.
void Scheduler::Resume(RoutineTask& task) {
    task.wait = RoutineTask::WaitKind::None;
    task.predicate = nullptr;
    task.running = true;
    task.leaf.resume();
    task.running = false;
}

// The task is marked and unlisted before its frame goes, so a Stop from a local's destructor finds
// it finished and returns. The argument must not refer to an element of tasks_ itself, which the
// erase would shift or destroy.
void Scheduler::Finish(const std::shared_ptr<RoutineTask>& task) {
    task->finished = true;
    auto it = std::find(tasks_.begin(), tasks_.end(), task);
    if (it != tasks_.end()) tasks_.erase(it);
    // Destroying the frame runs destructors of its locals; the task stays alive till then.
    task->routine = Routine();
}

void Scheduler::Stop(RoutineTask* task) {
    if (!task || task->finished) return;
    task->cancelled = true;
    dirty_ = true;
    // A routine that stops itself is torn down after it suspends.
    if (!task->running) {
        for (auto& t : tasks_)
            if (t.get() == task) {
                auto keep = t;
                Finish(keep);
                break;
            }
    }
}

void Scheduler::StopByName(Component* owner, const std::string& name) {
    auto snapshot = tasks_;
    for (auto& t : snapshot)
        if (t->owner == owner && t->name == name) Stop(t.get());
}

void Scheduler::StopAllRoutines(Component* owner) {
    auto snapshot = tasks_;
    for (auto& t : snapshot)
        if (t->owner == owner) Stop(t.get());
}

void Scheduler::RunRoutines() {
    const auto frame = clock_.FrameCount();
    auto snapshot = tasks_;
    for (auto& t : snapshot) {
        if (t->finished || t->cancelled) continue;
        bool due = false;
        switch (t->wait) {
            case RoutineTask::WaitKind::None:
                due = true;
                break;
            case RoutineTask::WaitKind::Seconds:
                // Wait(0.5) at time 2.0 sets until to 2.5; a clock at 2.4999999999 counts as there
                // thanks to the epsilon, provided the frame has moved on.
                due = t->frame < frame && clock_.Time() + kTimeEpsilon >= t->until;
                break;
            case RoutineTask::WaitKind::RealSeconds:
                due = t->frame < frame && clock_.UnscaledTime() + kTimeEpsilon >= t->until;
                break;
            case RoutineTask::WaitKind::NextFrame:
                due = t->frame < frame;
                break;
            case RoutineTask::WaitKind::EndOfFrame:
                due = false;
                break;
            case RoutineTask::WaitKind::Until:
                // No frame check here: a predicate that turns true after the co_await can resume
                // the routine in that same frame, if this pass is still to come.
                due = t->predicate && t->predicate();
                break;
        }
        if (!due) continue;
        Resume(*t);
        if (t->finished || t->cancelled) Finish(t);
    }
    Compact();
}

void Scheduler::RunEndOfFrame() {
    const auto frame = clock_.FrameCount();
    inEndOfFrame_ = true;
    auto snapshot = tasks_;
    for (auto& t : snapshot) {
        if (t->finished || t->cancelled) continue;
        if (t->wait != RoutineTask::WaitKind::EndOfFrame || t->frame > frame) continue;
        Resume(*t);
        if (t->finished || t->cancelled) Finish(t);
    }
    inEndOfFrame_ = false;
    Compact();
}

void Scheduler::Compact() {
    if (!dirty_) return;
    // Cleared first, so that a cancellation made by a destructor below marks the lists for the
    // next sweep.
    dirty_ = false;
    std::erase_if(timers_, [](const auto& t) { return t->cancelled; });
    std::vector<std::shared_ptr<RoutineTask>> dead;
    for (auto& t : tasks_)
        if ((t->cancelled || t->finished) && !t->running) dead.push_back(t);
    for (auto& t : dead) Finish(t);
}

}  // namespace nolvi
