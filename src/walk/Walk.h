#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace nolvi::walk {

// Writes a line to stdout. Lines may quote what servers sent (names, errors): no secret and no
// terminal control sequence gets through.
void PrintLine(const std::string& line);

// The scripted walk-through of `nolvi --walk`: drives the running app against its servers and
// prints each step ("walk: ..."); calls finish once, with 0 when every step passed, else 1.
// Steps are added here as the app grows. It waits by frames, so it needs no event loop of its
// own: the program calls Frame after each tick of the app.
class Walk {
public:
    using Finish = std::function<void(int exitCode)>;
    Walk(std::string serversUrl, Finish finish);

    void Start();
    void Frame();

private:
    void ListServers();
    static void Step(const std::string& text);
    void End(int code);

    std::string serversUrl_;
    Finish finish_;
    bool waitingForList_ = false;
    bool ended_ = false;
    std::chrono::steady_clock::time_point listDeadline_;
};

}  // namespace nolvi::walk
