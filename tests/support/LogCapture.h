#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace nolvi::testing {

struct LogLine {
    LogKind kind = LogKind::Log;
    std::string message;
};

// Takes over the platform log's output sink for its lifetime and keeps every line (from any
// thread). Lines are printed too when NOLVI_TEST_LOG=1. The subscriber is left alone: the app's
// own log view uses it. Captures nest: the last one made gets the lines until it goes, then the
// one before it takes over again.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Read on the main thread while no other thread logs.
    const std::vector<LogLine>& lines() const { return lines_; }
    bool Contains(std::string_view substring) const;
    int Count(std::string_view substring) const;
    void Clear();

private:
    void Add(LogKind kind, const std::string& message);
    void Install();
    static LogCapture* active_;
    LogCapture* previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    bool echo_ = false;
};

}  // namespace nolvi::testing
