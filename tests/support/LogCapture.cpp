/*
 * Keeps the live captures as a stack: active_ is the newest, and each previous_ points at the one
 * it displaced. Construction pushes a capture and points the platform log's sink at it; from then
 * on each line goes through Add into lines_, which Count and Clear touch under the same mutex.
 * Destroying the newest capture hands the sink back to the one before, or unhooks it when none is
 * left.
 */
#include "support/LogCapture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nolvi::testing {

LogCapture* LogCapture::active_ = nullptr;

LogCapture::LogCapture() : previous_(active_) {
    const char* env = std::getenv("NOLVI_TEST_LOG");
    echo_ = env && std::strcmp(env, "1") == 0;
    Install();
}

LogCapture::~LogCapture() {
    if (active_ != this) {
        // Not the innermost: the newer capture keeps the sink; only drop out of the chain.
        for (LogCapture* c = active_; c; c = c->previous_)
            if (c->previous_ == this) c->previous_ = previous_;
        return;
    }
    active_ = previous_;
    if (previous_)
        previous_->Install();
    else {
        Log::SetSink(nullptr);
        Log::SetDebugEnabled(false);
    }
}

void LogCapture::Install() {
    active_ = this;
    // A test sees every line the app writes, the debug level's too.
    Log::SetDebugEnabled(true);
    // The sink holds a bare this, so the active capture has to replace or clear it before it goes.
    Log::SetSink([this](LogKind kind, const std::string& message) { Add(kind, message); });
}

void LogCapture::Add(LogKind kind, const std::string& message) {
    if (echo_) std::fprintf(stderr, "[%s] %s\n", LogKindName(kind), message.c_str());
    std::lock_guard lock(mutex_);
    lines_.push_back({kind, message});
}

bool LogCapture::Contains(std::string_view substring) const {
    return Count(substring) > 0;
}

int LogCapture::Count(std::string_view substring) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& line : lines_)
        if (line.message.find(substring) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace nolvi::testing
