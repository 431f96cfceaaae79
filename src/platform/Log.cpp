/*
 * Passes each line through RedactSecrets, then to the sink or stderr and, on the main thread, to
 * the subscriber. Write and Debug both end in WriteLine, which copies the settings out of one
 * shared state under its mutex and makes the calls after releasing it. The setters change that
 * state under the same mutex, so they may run on one thread while others log.
 */
#include "platform/Log.h"

#include "platform/Redact.h"

#include <cstdio>
#include <mutex>
#include <thread>

namespace nolvi {

namespace {
struct LogState {
    std::mutex mutex;
    Log::Subscriber subscriber;
    Log::Sink sink;
    // Until SetMainThread is called, this is the thread that first used the log, because the state
    // is built on first use.
    std::thread::id mainThread = std::this_thread::get_id();
    bool debug = false;
};
LogState& State() {
    static LogState state;
    return state;
}
// A subscriber that logs must not recurse into itself.
thread_local bool inSubscriber = false;
}  // namespace

const char* LogKindName(LogKind kind) {
    switch (kind) {
        case LogKind::Error:
            return "Error";
        case LogKind::Assert:
            return "Assert";
        case LogKind::Warning:
            return "Warning";
        case LogKind::Log:
            return "Log";
        case LogKind::Exception:
            return "Exception";
    }
    return "Log";
}

namespace {
void WriteLine(LogKind kind, std::string_view message, bool debugLevel) {
    auto& s = State();
    // No secret leaves through the log, whichever way a line goes.
    const std::string text = RedactSecrets(message);
    Log::Sink sink;
    Log::Subscriber subscriber;
    bool mainThread;
    bool output;
    {
        // The mutex is not recursive: a sink or subscriber that logged or called a setter while it
        // was held would deadlock, so both are copied here and run later.
        std::lock_guard lock(s.mutex);
        sink = s.sink;
        subscriber = s.subscriber;
        mainThread = std::this_thread::get_id() == s.mainThread;
        output = !debugLevel || s.debug;
    }
    if (output && sink) {
        sink(kind, text);
    } else if (output) {
        std::fprintf(stderr, "[%s] %s\n", debugLevel ? "Debug" : LogKindName(kind), text.c_str());
    }
    // A line logged by the subscriber itself has already reached the output above; only the nested
    // subscriber call is skipped.
    if (mainThread && subscriber && !inSubscriber) {
        inSubscriber = true;
        subscriber(text, std::string(), kind);
        inSubscriber = false;
    }
}
}  // namespace

void Log::Write(LogKind kind, std::string_view message) {
    WriteLine(kind, message, false);
}

void Log::Debug(std::string_view message) {
    WriteLine(LogKind::Log, message, true);
}

void Log::SetDebugEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().debug = enabled;
}

bool Log::DebugEnabled() {
    std::lock_guard lock(State().mutex);
    return State().debug;
}

void Log::SetSubscriber(Subscriber subscriber) {
    std::lock_guard lock(State().mutex);
    State().subscriber = std::move(subscriber);
}

void Log::SetSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    State().sink = std::move(sink);
}

void Log::SetMainThread() {
    std::lock_guard lock(State().mutex);
    State().mainThread = std::this_thread::get_id();
}

bool Log::OnMainThread() {
    std::lock_guard lock(State().mutex);
    return std::this_thread::get_id() == State().mainThread;
}

}  // namespace nolvi
