#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nolvi::walk {

// Writes a line to stdout. Lines may quote what servers sent (names, errors): no secret and no
// terminal control sequence gets through.
void PrintLine(const std::string& line);

// The scripted walk-through of `nolvi --walk`: drives the running app against its servers and
// prints each step ("walk: ..."); calls finish once, with 0 when every step passed, else 1.
// Steps are added here as the app grows. It waits by frames, so it needs no event loop of its
// own: the program calls Frame after each tick of the app.
// An account to log in with (the demo account of the simulator).
struct Account {
    std::string email;
    std::string password;
};

// Logs the running app in once the server list is in, as the account page would: the e-mail is
// stored and the rider marked logged in on success. Reports once, with the error text on
// failure (empty on success).
class AutoLogin {
public:
    using Done = std::function<void(const std::string& error)>;
    AutoLogin(Account account, Done done);
    ~AutoLogin();
    AutoLogin(const AutoLogin&) = delete;
    AutoLogin& operator=(const AutoLogin&) = delete;

    void Start();
    // Call after each tick of the app.
    void Frame();

private:
    void Finish(const std::string& error);
    void Unsubscribe();

    Account account_;
    Done done_;
    bool waiting_ = false;
    bool sent_ = false;
    std::uint64_t successToken_ = 0;
    std::uint64_t errorToken_ = 0;
    std::chrono::steady_clock::time_point deadline_;
};

class Walk {
public:
    using Finish = std::function<void(int exitCode)>;
    // Without an account the login flow is left out.
    Walk(std::string serversUrl, Finish finish, std::optional<Account> account = std::nullopt);

    void Start();
    void Frame();

private:
    void ListServers();
    void LogIn();
    static void Step(const std::string& text);
    void End(int code);

    std::string serversUrl_;
    Finish finish_;
    bool waitingForList_ = false;
    bool ended_ = false;
    std::chrono::steady_clock::time_point listDeadline_;
    std::optional<Account> account_;
    std::unique_ptr<AutoLogin> login_;
};

}  // namespace nolvi::walk
