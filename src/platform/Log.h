#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace nolvi {

enum class LogKind { Error, Assert, Warning, Log, Exception };

const char* LogKindName(LogKind kind);

// The platform log. Every line goes to the output sink (stderr by default); lines written on the
// main thread are also handed to the subscriber, with their kind and a stack trace text (empty:
// this platform does not capture stacks).
class Log {
public:
    using Subscriber =
        std::function<void(const std::string& message, const std::string& stack, LogKind kind)>;
    using Sink = std::function<void(LogKind kind, const std::string& message)>;

    static void Info(std::string_view message) { Write(LogKind::Log, message); }
    static void Warning(std::string_view message) { Write(LogKind::Warning, message); }
    static void Error(std::string_view message) { Write(LogKind::Error, message); }
    static void Exception(std::string_view message) { Write(LogKind::Exception, message); }
    static void Assert(std::string_view message) { Write(LogKind::Assert, message); }
    // A line of the debug level: of the Log kind for the subscriber, always, but written to the
    // output only while the debug level is on (off by default), so that per-packet traces do not
    // drown what a user reads.
    static void Debug(std::string_view message);
    static void Write(LogKind kind, std::string_view message);

    static void SetDebugEnabled(bool enabled);
    static bool DebugEnabled();

    // One subscriber at a time; set to nullptr to clear.
    static void SetSubscriber(Subscriber subscriber);
    // Replaces the output sink; nullptr restores stderr.
    static void SetSink(Sink sink);
    // The thread whose lines reach the subscriber; the engine sets it when it starts.
    static void SetMainThread();
    static bool OnMainThread();
};

}  // namespace nolvi
